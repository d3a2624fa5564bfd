#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Element;
class Scene;
using ElementPtr = std::shared_ptr<Element>;

// A handle that sees "gone": it never dangles once its element has been destroyed.
class ElementRef {
public:
    ElementRef() = default;
    ElementRef(const ElementPtr& e) : _ptr(e) {}  // NOLINT: implicit on purpose
    Element* Get() const;
    Element* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ElementPtr Lock() const;
    void Reset() { _ptr.reset(); }

private:
    std::weak_ptr<Element> _ptr;
};

// Behaviour attached to an element; lives and dies with it.
class Component {
public:
    virtual ~Component() = default;
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void FixedUpdate(float /*dt*/) {}
    Element* element() const { return _element; }
    bool enabled = true;

private:
    friend class Element;
    friend class FrameLoop;
    Element* _element = nullptr;
    bool _started = false;
};

enum class ImageMode { Simple, Sliced };

// An animation of an image that a host may run on its own, in step with the frame clock, where
// the frames would otherwise draw the image anew at every change (Renderer::leaveAnimationsToHost).
// The component playing it keeps it true each frame, as it keeps the image itself.
struct HostedAnimation {
    enum class Kind { None, Pulse, Frames };
    Kind kind = Kind::None;
    // Pulse: the image's alpha rises from 0 to 1 and falls back, linearly, over `seconds`.
    // Frames: the `pictures` in turn, `seconds` each, looping.
    float seconds = 0;
    std::vector<std::string> pictures;
    double at = 0;  // seconds into the whole cycle at this frame
};

struct Image {
    std::string picture;      // resource name, e.g. "Images/reel"; empty = plain rectangle
    Vec2 size;                // design units
    Color color;
    ImageMode mode = ImageMode::Simple;
    bool enabled = true;
    bool raycastTarget = true;  // takes taps
    Vec2 naturalSize;           // of the picture, when known
    float fillAmount = 1.0f;
    HostedAnimation animation;  // none unless a component says so
};

// Alignment of text in its box, numbered as the game uses them.
enum class Anchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

struct Outline {
    Color color{0, 0, 0, 0.5f};
    Vec2 distance{1, -1};
};

struct Label {
    std::string font;
    std::string text;  // may hold <size=N> and <color=#rrggbbaa> tags
    int fontSize = 14;
    Color color;
    Vec2 size;
    Anchor anchor = Anchor::MiddleCenter;
    float lineSpacing = 1.0f;
    bool bestFit = false;
    int bestFitMin = 10;
    int bestFitMax = 40;
    bool raycastTarget = false;
    std::optional<Outline> outline;
};

struct Button {
    std::function<void()> onClick;
    std::function<void()> onPressed;
    std::function<void()> onReleased;
    std::string pressedPicture;   // shown while held; empty = default tint feedback
    std::string disabledPicture;  // shown while not interactable
    bool interactable = true;
    bool isPressed = false;
    bool isBack = false;  // the close or cancel of a dialog: what the back key presses
    // What the button says, for a reader of the screen, when its words are in its picture
    // (empty: the texts of its labels say it).
    std::string caption;
};

struct Mask {
    Vec2 size;  // children are clipped to this rectangle around the element's centre
};

class Element : public std::enable_shared_from_this<Element> {
public:
    static ElementPtr Create(std::string name = "");
    ~Element();

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    Element* parent() const { return _parent; }
    const std::vector<ElementPtr>& children() const { return _children; }

    // Attaches child (removing it from its former parent), keeping its local values.
    void AddChild(const ElementPtr& child);
    void SetSiblingIndex(size_t index);

    // Looks up a descendant by name, depth-first; nullptr when absent.
    Element* Find(const std::string& name);
    // Finds by slash-separated path of names, e.g. "Popup/Title".
    Element* FindPath(const std::string& path);

    // Destroys this element and its subtree at the end of the frame.
    void Destroy();
    bool IsDestroyed() const { return _destroyed; }

    bool activeSelf() const { return _active; }
    bool activeInHierarchy() const;
    void SetActive(bool active) { _active = active; }

    Vec2 position;  // local, origin = parent's centre, y up
    Vec2 scale{1, 1};
    float rotation = 0.0f;  // degrees, counter-clockwise

    Vec2 WorldPosition() const;
    Vec2 WorldScale() const;

    std::optional<Image> image;
    std::optional<Label> label;
    std::optional<Button> button;
    std::optional<Mask> mask;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        raw->_element = this;
        _components.push_back(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    ElementPtr Self() { return shared_from_this(); }

private:
    explicit Element(std::string name) : _name(std::move(name)) {}
    friend class Scene;
    void MarkDestroyed();
    void DetachFromParent();

    std::string _name;
    Element* _parent = nullptr;
    std::vector<ElementPtr> _children;
    std::vector<std::unique_ptr<Component>> _components;
    bool _active = true;
    bool _destroyed = false;
};

// The root of what is drawn, and the keeper of end-of-frame destruction.
class Scene {
public:
    Scene();
    Element* root() const { return _root.get(); }
    // Called by the frame loop at the end of each frame.
    void FlushDestroyed();
    static Scene* Current();
    static void SetCurrent(Scene* scene);
    void QueueDestroy(Element* e);

private:
    ElementPtr _root;
    std::vector<std::weak_ptr<Element>> _pending;
};

}  // namespace engine
