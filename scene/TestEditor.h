// TestEditor: a test mode run by the scene host; the game is one. The slot
// order of the virtual operations is kept: destructor, Update, Render,
// RenderAfterUI, Start, a slot nothing calls, OnResize.
#pragma once

class TestEditor {
public:
    virtual ~TestEditor() = default;
    virtual void Update(float dt) = 0;
    virtual void Render() = 0;
    virtual void RenderAfterUI() = 0;
    virtual void Start() = 0;
    virtual void Reserved() = 0;
    virtual void OnResize() = 0;
};
