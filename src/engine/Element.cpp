/*
 * Keeps a tree in which a parent owns its children by shared pointer and a child points back with
 * a plain one. Destroy only marks the subtree and queues its top with the current scene, so the
 * tree keeps its shape until FlushDestroyed detaches what was queued. Name lookups pass over
 * marked children in the meantime.
 */
#include "engine/Element.h"

#include <algorithm>

namespace engine {

namespace {
Scene* g_currentScene = nullptr;
}

Element* ElementRef::Get() const {
    auto p = _ptr.lock();
    return p ? p.get() : nullptr;
}

ElementPtr ElementRef::Lock() const { return _ptr.lock(); }

ElementPtr Element::Create(std::string name) {
    return ElementPtr(new Element(std::move(name)));
}

Element::~Element() {
    // A child held elsewhere outlives its parent and becomes a root.
    for (auto& c : _children) c->_parent = nullptr;
}

void Element::AddChild(const ElementPtr& child) {
    if (!child || child.get() == this) return;
    ElementPtr keep = child;  // the old parent may hold the last reference
    // Detaching clears _parent, so it comes before the new one is set. A child added again to the
    // same parent moves to the end.
    keep->DetachFromParent();
    keep->_parent = this;
    _children.push_back(keep);
}

void Element::SetSiblingIndex(size_t index) {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const ElementPtr& e) { return e.get() == this; });
    if (it == siblings.end()) return;
    ElementPtr keep = *it;
    siblings.erase(it);
    // The index counts places after the removal: in A, B, C, moving A to 1 gives B, A, C. Too
    // large an index means last.
    index = std::min(index, siblings.size());
    siblings.insert(siblings.begin() + long(index), keep);
}

void Element::DetachFromParent() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const ElementPtr& e) { return e.get() == this; });
    _parent = nullptr;
    if (it != siblings.end()) siblings.erase(it);  // may free this element: do nothing after
}

// A match deep inside the first child wins over a second child of that name.
Element* Element::Find(const std::string& name) {
    for (auto& c : _children) {
        if (c->_destroyed) continue;
        if (c->_name == name) return c.get();
        if (auto* found = c->Find(name)) return found;
    }
    return nullptr;
}

Element* Element::FindPath(const std::string& path) {
    Element* cur = this;
    size_t start = 0;
    // An empty path or a trailing slash ends in a search for a child with an empty name.
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Element* next = nullptr;
        for (auto& c : cur->_children)
            if (!c->_destroyed && c->_name == part) { next = c.get(); break; }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur;
}

void Element::Destroy() {
    if (_destroyed) return;
    MarkDestroyed();
    if (Scene* s = Scene::Current()) {
        s->QueueDestroy(this);
    }
}

void Element::MarkDestroyed() {
    _destroyed = true;
    for (auto& c : _children) c->MarkDestroyed();
}

bool Element::activeInHierarchy() const {
    for (const Element* e = this; e; e = e->_parent)
        if (!e->_active || e->_destroyed) return false;
    return true;
}

Vec2 Element::WorldScale() const {
    Vec2 s = scale;
    for (const Element* p = _parent; p; p = p->_parent) s = {s.x * p->scale.x, s.y * p->scale.y};
    return s;
}

Vec2 Element::WorldPosition() const {
    Vec2 pos = position;
    // Scales, turns and shifts by one parent at a time, nearest first: (1, 0) under a parent at
    // (10, 0) with scale 2 and rotation 90 becomes (2, 0), (0, 2), then (10, 2).
    for (const Element* p = _parent; p; p = p->_parent) {
        const float rad = p->rotation * 3.14159265358979f / 180.0f;
        const float c = std::cos(rad), s = std::sin(rad);
        Vec2 scaled{pos.x * p->scale.x, pos.y * p->scale.y};
        pos = Vec2{scaled.x * c - scaled.y * s, scaled.x * s + scaled.y * c} + p->position;
    }
    return pos;
}

Scene::Scene() : _root(Element::Create("Scene")) {}

Scene* Scene::Current() { return g_currentScene; }
void Scene::SetCurrent(Scene* scene) { g_currentScene = scene; }

void Scene::QueueDestroy(Element* e) { _pending.push_back(e->weak_from_this()); }

void Scene::FlushDestroyed() {
    // Taken out first, since freeing an element can run destructors that queue more; those wait
    // for the next flush.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& w : pending) {
        if (auto e = w.lock()) e->DetachFromParent();
    }
    // An element destroyed without a scene (or never attached) dies with its last owner.
}

}  // namespace engine
