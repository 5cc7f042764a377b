#include "ui/UIFormManager.h"

UIFormManager* g_UIFormManager = nullptr;

UIFormManager::~UIFormManager()
{
    for (UIForm* form : m_forms) delete form;
}

UIForm* UIFormManager::LoadForm(const char*, const char*, MediaArchive*, UIFormLoaded, bool, bool, bool, bool)
{
    return nullptr;
}

void UIFormManager::Update(float dt)
{
    ++m_updates;
    m_lastStep = dt;
}

UIForm* UIFormManager::GetModalForm() const
{
    for (UIForm* form : m_forms)
        if (form->IsVisible() && form->IsModal()) return form;
    return nullptr;
}
