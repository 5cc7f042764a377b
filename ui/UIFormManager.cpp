/*
 * Keeps the managed forms in one list sorted by level and runs their lifetime. It loads forms,
 * reusing a managed form already loaded under the same name. Each tick it updates them, with only
 * the modal form taking input, fires timed show and hide requests, and applies removals held back
 * while an update runs. It draws the forms in level order, with the active form's focus mark last.
 * Loops over the forms go over a copy per nesting depth from BeginWalk and EndWalk, so a callback
 * that loads, re-sorts, removes or draws inside another loop leaves the outer one intact. Forget
 * nulls a form in those copies, in both queues and in the kept pointers.
 */
#include "ui/UIFormManager.h"

#include <algorithm>

#include "core/Utilities.h"
#include "render/RenderStateCache.h"
#include "ui/UIBaseControl.h"

// UIForm reaches the manager only through this pointer, and its code skips every manager step
// while it is null.
UIFormManager* g_UIFormManager = nullptr;

UIFormManager::UIFormManager()
{
    // Room for the delayed shows of a busy moment, so queueing one allocates nothing.
    timedQueue.reserve(16);
}

UIFormManager::~UIFormManager()
{
    // A destroyed callback may remove another form: every form is deleted
    // once, from a list that its destructor clears its entry in.
    std::vector<UIForm*>& walk = BeginWalk();
    // Cleared first, so lookups made by callbacks during the deletions find no forms. If Forget
    // runs, its erase from this list is then a no-op.
    forms.clear();
    for (size_t i = 0; i < walk.size(); ++i) {
        UIForm* form = walk[i];
        // If Forget runs for a form that another form's callback deleted, that form's slot further
        // on is already null here, and deleting null does nothing.
        walk[i] = nullptr;
        delete form;
    }
    EndWalk();
    // Entries still queued here pointed at forms the loop above already deleted, so they are
    // dropped, not deleted.
    pendingRemovals.clear();
    timedQueue.clear();
    activeForm = modalForm = nullptr;
}

// Reuse applies only to managed loads with a non-empty name. A reused form still gets onLoaded but
// not the show, so loading the same file twice with show set shows it only from the first load.
UIForm* UIFormManager::LoadForm(const char* file, const char* folder, MediaArchive* archive, UIFormLoaded onLoaded,
                                bool show, bool modal, bool noEffects, bool managed)
{
    EngineString name;
    GetFileNamePartString(name, file ? file : "");
    if (managed && !name.empty()) {
        for (UIForm* form : forms) {
            if (form->GetFilePath().IsNamed(name.c_str())) {
                if (onLoaded) onLoaded(form);
                return form;
            }
        }
    }
    // An unmanaged form is never added to the list, so the manager neither updates, draws nor
    // deletes it.
    auto* form = new UIForm(file, folder, archive);
    if (managed) {
        forms.push_back(form);
        // The sort is stable, so a new form goes after the forms of equal level and is drawn over
        // them.
        SortByLevel();
    }
    // onLoaded runs before Show, so it can set the form up before the shown and activated
    // callbacks fire.
    if (onLoaded) onLoaded(form);
    if (show) form->Show(true, modal, noEffects);
    return form;
}

void UIFormManager::RemoveForm(UIForm* form)
{
    // The guard keeps a form that is already being destroyed from being deleted a second time, for
    // example when a callback of its destructor removes it again.
    if (!form || form->IsBeingDestroyed()) return;
    // During an update the form is queued once. Update deletes it after its walk, through this
    // same method with updating off.
    if (updating) {
        if (std::find(pendingRemovals.begin(), pendingRemovals.end(), form) == pendingRemovals.end())
            pendingRemovals.push_back(form);
        return;
    }
    // A form that is not in the list, such as an unmanaged one, is still deleted.
    if (const auto it = std::find(forms.begin(), forms.end(), form); it != forms.end()) forms.erase(it);
    if (activeForm == form) activeForm = nullptr;
    if (modalForm == form) modalForm = nullptr;
    delete form;  // its destructor drops every other reference (Forget)
}

void UIFormManager::Forget(UIForm* form)
{
    forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
    // Nulling, not erasing, keeps the indexes of every walk in progress valid. Update and DrawAll
    // skip the null slots.
    for (std::vector<UIForm*>& walk : walks)
        std::replace(walk.begin(), walk.end(), form, static_cast<UIForm*>(nullptr));
    pendingRemovals.erase(std::remove(pendingRemovals.begin(), pendingRemovals.end(), form), pendingRemovals.end());
    // Cleared, not erased, so an Update looping over the queue by index keeps its place. That loop
    // erases the cleared entries.
    for (TimedRequest& request : timedQueue)
        if (request.form == form) request.form = nullptr;
    if (activeForm == form) activeForm = nullptr;
    if (modalForm == form) modalForm = nullptr;
    // The hovered control is compared against the form's controls, which still exist at this
    // point.
    for (int i = 0; i < form->GetControlCount(); ++i)
        if (form->GetControl(i) == lastHovered) lastHovered = nullptr;
}

bool UIFormManager::IsRegistered(const UIForm* form) const
{
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// walks is a deque, so adding a list at the back leaves the lists of outer walks where they are,
// and the references already handed out stay valid.
std::vector<UIForm*>& UIFormManager::BeginWalk()
{
    // A list kept from an earlier walk keeps its room: a walk that runs
    // alone allocates nothing once the forms are loaded.
    if (walkDepth == walks.size()) walks.emplace_back();
    std::vector<UIForm*>& walk = walks[walkDepth++];
    // The copy is the forms as they stand when the walk starts. Forms added later are not visited
    // by it.
    walk = forms;
    return walk;
}

void UIFormManager::EndWalk()
{
    // clear keeps the list's capacity for the next walk at this depth. The check ignores an
    // EndWalk with no walk open.
    if (walkDepth > 0) walks[--walkDepth].clear();
}

void UIFormManager::Update(float dt)
{
    ++updates;
    lastStep = dt;

    // The walk goes over a copy of its own: a form loaded or re-levelled by
    // a callback re-sorts the list, not the walk, and a frame drawn by a
    // callback (the picture behind a question) walks a list of its own; a
    // removal waits until the walk ends.
    updating = true;
    const std::vector<UIForm*>& walk = BeginWalk();
    // With a modal form or blocked input, only the modal form takes input, and then only if input
    // is not blocked. Every form is still updated. With modal form M and no block, M gets true and
    // the rest get false. With the block on, all get false.
    const bool restricted = modalForm || inputBlocked;
    for (size_t i = 0; i < walk.size(); ++i) {
        UIForm* form = walk[i];
        // A null slot is a form destroyed by a callback earlier in this walk.
        if (!form) continue;
        form->Update(dt, restricted ? form == modalForm && !inputBlocked : true);
    }
    EndWalk();
    updating = false;

    // updating is off again, so RemoveForm deletes at once. Taking from the front keeps the order
    // the removals were asked in.
    while (!pendingRemovals.empty()) {
        UIForm* form = pendingRemovals.front();
        pendingRemovals.erase(pendingRemovals.begin());
        RemoveForm(form);
    }

    // Requests added by a Show in this pass are handled in it too; a request
    // whose form was destroyed is dropped.
    for (size_t i = 0; i < timedQueue.size();) {
        if (!timedQueue[i].form) {
            timedQueue.erase(timedQueue.begin() + std::ptrdiff_t(i));
            continue;
        }
        // For example, seconds 0.5 with dt 0.3 leaves 0.2 and the entry waits. On the next pass
        // 0.2 − 0.3 = −0.1, so the request fires.
        timedQueue[i].seconds -= dt;
        if (timedQueue[i].seconds > 0.0f) {
            ++i;
            continue;
        }
        // The copy is taken before the erase because Show may queue new requests and move the
        // vector's storage.
        const TimedRequest request = timedQueue[i];
        timedQueue.erase(timedQueue.begin() + std::ptrdiff_t(i));
        request.form->Show(request.show, request.modal, request.noEffects);
    }

    // The hovered control is only tracked while a callback is set. The callback fires only when
    // the control found differs from the last one.
    if (hoverChanged) {
        UIBaseControl* hovered = GetHoveredClickableControl();
        if (hovered != lastHovered) {
            lastHovered = hovered;
            hoverChanged(this);
        }
    }
}

void UIFormManager::SetStageStates()
{
    // Without the cache no states are set and drawing goes on with whatever stages are current.
    RenderStateCache* cache = g_RenderStateCache;
    if (!cache) return;
    // Stage 0 multiplies the texture by the current colour, stage 1 and beyond are off, and alpha
    // testing is disabled. Every form draws on top of this.
    cache->SetColorOp(0, D3DTOP_MODULATE);
    cache->SetColorArg1(0, D3DTA_TEXTURE);
    cache->SetColorArg2(0, D3DTA_CURRENT);
    cache->SetColorOp(1, D3DTOP_DISABLE);
    cache->SetAlphaOp(1, D3DTOP_DISABLE);
    cache->SetAlphaTest(false, 0, D3DCMP_GREATEREQUAL);
}

void UIFormManager::DrawAll()
{
    SetStageStates();
    const std::vector<UIForm*>& walk = BeginWalk();
    for (size_t i = 0; i < walk.size(); ++i)
        if (walk[i]) walk[i]->Render();
    EndWalk();
    // The focus mark is drawn after every form, so no form covers it.
    if (activeForm)
        if (UIBaseControl* focused = activeForm->GetFocusControl()) focused->DrawFocus();
}

int UIFormManager::GetPendingShowCount() const
{
    // Cleared entries are not counted. Waiting hides are counted along with waiting shows.
    return int(std::count_if(timedQueue.begin(), timedQueue.end(), [](const TimedRequest& r) { return r.form; }));
}

bool UIFormManager::IsShowQueued(const UIForm* form) const
{
    return form && std::any_of(timedQueue.begin(), timedQueue.end(), [form](const TimedRequest& r) {
               return r.form == form && r.show;
           });
}

void UIFormManager::CancelQueuedShows(const UIForm* form)
{
    // Cleared, not erased: an update walking the queue keeps its place, and
    // drops the cleared entries itself.
    for (TimedRequest& request : timedQueue)
        if (form && request.form == form && request.show) request.form = nullptr;
}

void UIFormManager::CancelQueued(const UIForm* form)
{
    for (TimedRequest& request : timedQueue)
        if (form && request.form == form) request.form = nullptr;
}

void UIFormManager::Withdraw(UIForm* form, bool noEffects)
{
    if (!form) return;
    CancelQueuedShows(form);
    // A form that is not visible is left as it is. Only its waiting shows are dropped.
    if (form->IsVisible()) form->Show(false, false, noEffects);
}

void UIFormManager::AddForm(UIForm* form)
{
    // A form already in the list is ignored, so it is never held twice.
    if (!form || IsRegistered(form)) return;
    forms.push_back(form);
    SortByLevel();
}

void UIFormManager::QueueShow(UIForm* form, bool show, bool modal, bool noEffects, float seconds)
{
    // A delay of zero or less fires on the next Update, because the subtraction there leaves it at
    // or below zero.
    if (form) timedQueue.push_back({form, seconds, show, modal, noEffects});
}

UIForm* UIFormManager::FindForm(const char* name) const
{
    if (!name) return nullptr;
    // When two forms share a name, the one earlier in level order is returned.
    for (UIForm* form : forms)
        if (form->HasName(name)) return form;
    return nullptr;
}

void UIFormManager::CollectShown(std::vector<UIForm*>& out) const
{
    // Shown forms are appended without clearing out first. Forms still showing or hiding are left
    // out.
    for (UIForm* form : forms)
        if (form->GetState() == kUIShown) out.push_back(form);
}

UIForm* UIFormManager::GetTopShownForm() const
{
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if ((*it)->GetState() == kUIShown) return *it;
    return nullptr;
}

void UIFormManager::SetActiveForm(UIForm* form)
{
    // On a change the previous form loses its focus. No activation callback is raised here; Show
    // raises it.
    if (form == activeForm) return;
    UIForm* previous = activeForm;
    activeForm = form;
    if (previous) previous->SetFocus(nullptr);
}

UIBaseControl* UIFormManager::GetFocusedControl() const { return activeForm ? activeForm->GetFocusControl() : nullptr; }

bool UIFormManager::IsTextBoxFocused() const
{
    if (!activeForm || activeForm->GetState() != kUIShown) return false;
    const UIBaseControl* focused = activeForm->GetFocusControl();
    return focused && focused->GetType() == kUITextBox;
}

void UIFormManager::SortByLevel()
{
    // Stable, so forms of equal level keep the order they were added in, and later ones draw over
    // earlier ones.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const UIForm* a, const UIForm* b) { return a->GetLevel() < b->GetLevel(); });
}

UIBaseControl* UIFormManager::GetHoveredClickableControl() const
{
    // Forms are searched from the highest level down. Within a form the first matching control in
    // list order wins, and only a control with an action callback counts.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        const UIForm* form = *it;
        if (form->GetState() != kUIShown) continue;
        for (int i = 0; i < form->GetControlCount(); ++i) {
            UIBaseControl* control = form->GetControl(i);
            if (control->IsMouseOver() && control->IsVisible() && control->IsEnabled() &&
                control->GetCallback(kUIAction))
                return control;
        }
    }
    return nullptr;
}

void UIFormManager::ShowForm(const char* name, bool show)
{
    if (UIForm* form = FindForm(name)) form->Show(show, false, false);
}

void UIFormManager::ShowAll(bool show)
{
    // The copy guards against Show's callbacks changing the list. IsRegistered skips forms removed
    // meanwhile.
    const std::vector<UIForm*> all(forms);
    for (UIForm* form : all)
        if (IsRegistered(form)) form->Show(show, false, false);
}

void UIFormManager::UpdateForm(UIForm* form, float dt)
{
    if (!form) return;
    // Removals asked for during this update are queued, and they stay queued until the next
    // Update, which is the only place that deletes them.
    updating = true;
    form->Update(dt, true);
    updating = false;
}

void UIFormManager::DrawForm(UIForm* form)
{
    if (!form) return;
    SetStageStates();
    // Unlike DrawAll, only this form is drawn. Its focus mark appears only while it is the active
    // form.
    form->Render();
    if (form == activeForm)
        if (UIBaseControl* focused = form->GetFocusControl()) focused->DrawFocus();
}
