// TestEditor: a test mode run by the scene host; the game is one. The host
// updates it, draws it before and after the forms, starts it once and tells
// it of a window resize. Each mode carries the kind code the host made it
// for, so callers can tell the game from the others without a cast.
#pragma once

// The kind codes of the host's test modes.
enum TestKind : int { kTestKindGame = 2 };

class TestEditor {
public:
    explicit TestEditor(int kind_) : kind(kind_) {}
    virtual ~TestEditor() = default;
    virtual void Update(float dt) = 0;
    virtual void Render() = 0;
    virtual void RenderAfterUI() = 0;
    virtual void Start() = 0;
    virtual void OnResize() = 0;

    int GetKind() const { return kind; }

private:
    int kind;
};
