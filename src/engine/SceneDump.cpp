/*
 * Turns an element tree into JSON text by a depth-first walk that appends to one string. DumpTree
 * starts the walk at the root; Dump writes an element's own fields, then calls itself for the
 * children. Scale and rotation are left out at their defaults, so a reader must take a missing
 * scale as 1, 1.
 */
#include "engine/SceneDump.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "engine/Json.h"
#include "engine/Text.h"

namespace engine {

namespace {

// Six significant digits: 0.1f gives 0.1, not 0.100000001, and 1234567 gives 1.23457e+06.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", double(v));
    return buf;
}
std::string Str(const std::string& s) { return JsonString(s); }
std::string Pair(Vec2 v) { return "[" + Num(v.x) + ", " + Num(v.y) + "]"; }
std::string Rgba(Color c) { return "[" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + "]"; }

void Dump(const Element& e, std::string& out, int depth, float pixelsPerUnit) {
    const std::string pad(size_t(depth) * 2, ' ');
    out += pad + "{\"name\": " + Str(e.name());
    std::string parts;
    auto addPart = [&](const char* p) { parts += (parts.empty() ? "" : ", ") + Str(p); };
    if (e.image) addPart("image");
    if (e.label) addPart("label");
    if (e.button) addPart("button");
    if (e.mask) addPart("mask");
    out += ", \"parts\": [" + parts + "]";
    out += ", \"position\": " + Pair(e.position);
    if (e.scale != Vec2{1, 1}) out += ", \"scale\": " + Pair(e.scale);
    if (e.rotation != 0) out += ", \"rotation\": " + Num(e.rotation);
    out += std::string(", \"active\": ") + (e.activeSelf() ? "true" : "false");
    if (e.image) {
        out += ", \"picture\": " + Str(e.image->picture) + ", \"size\": " + Pair(e.image->size) +
               ", \"color\": " + Rgba(e.image->color) + ", \"enabled\": " + (e.image->enabled ? "true" : "false");
        if (e.image->mode == ImageMode::Sliced) out += ", \"sliced\": true";
    }
    if (e.label) {
        out += ", \"text\": " + Str(e.label->text) + ", \"font\": " + Str(e.label->font) +
               ", \"fontSize\": " + std::to_string(e.label->fontSize) + ", \"box\": " + Pair(e.label->size) +
               ", \"anchor\": " + std::to_string(int(e.label->anchor));
        // At the default of 0 no text is measured.
        if (pixelsPerUnit > 0) {
            // A mirrored element has a negative scale, but a drawn size can't be: 2 pixels per
            // unit at a world scale of -0.5 gives 1.
            const float drawnAt = pixelsPerUnit * std::fabs(e.WorldScale().y);
            auto& text = TextEngine::Get();
            out += ", \"drawnSize\": " + std::to_string(text.FittedSize(*e.label, drawnAt)) +
                   ", \"drawnWidth\": " + Num(text.Measure(*e.label, drawnAt).x);
        }
        // An image has already written "color"; a second one would repeat the key in the same
        // object.
        if (!e.image) out += ", \"color\": " + Rgba(e.label->color);
        if (e.label->outline) out += ", \"outline\": " + Rgba(e.label->outline->color);
    }
    if (e.button) out += std::string(", \"interactable\": ") + (e.button->interactable ? "true" : "false");
    if (e.mask) out += ", \"mask\": " + Pair(e.mask->size);
    std::string comps;
    for (auto& c : e.components()) {
        std::string n = typeid(*c).name();
        // Itanium-mangled plain class names start with their length.
        size_t i = 0;
        while (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i]))) ++i;
        // "6Button" becomes "Button", while a class in a namespace starts with N, as in
        // "N6engine4SpinE", and keeps its whole mangled name.
        comps += (comps.empty() ? "" : ", ") + Str(n.substr(i));
    }
    if (!comps.empty()) out += ", \"components\": [" + comps + "]";
    bool any = false;
    for (auto& c : e.children()) {
        if (c->IsDestroyed()) continue;
        // The first living child opens the array and the others add a comma, so an element whose
        // children are all destroyed gets no "children" key.
        out += any ? ",\n" : ", \"children\": [\n";
        any = true;
        Dump(*c, out, depth + 1, pixelsPerUnit);
    }
    if (any) out += "\n" + pad + "]";
    out += "}";
}

}  // namespace

std::string DumpTree(const Element& root, float pixelsPerUnit) {
    std::string out;
    Dump(root, out, 0, pixelsPerUnit);
    out += "\n";
    return out;
}

}  // namespace engine
