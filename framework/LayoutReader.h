#pragma once
// Builds components from stored-layout text, or from its compiled form.
//
// The whole layout is parsed and checked against the class registry before
// anything is created, so a layout that names an unknown class, property,
// value, handler or component is rejected (ELayoutError, with its line and
// the offending text) without touching the root. Then each object is
// created (owner = the root, parent = the enclosing object), flagged as
// reading, and its properties set through their setters in the listed order;
// handler names are bound to the root class's published methods; references
// by name are resolved once all components exist; published fields of the
// root receive their components; finally every component's Loaded runs, the
// root's first.

#include <string_view>

#include "framework/Component.h"
#include "framework/LayoutParser.h"

// Reads a layout into an existing root whose class the layout names.
void ReadComponentLayout(TComponent& root, std::string_view text);
// The same from a compiled layout (LayoutBinary.h), which is checked alike.
void ReadCompiledComponentLayout(TComponent& root, std::string_view bytes);

// Creates the root from its registered class, owned by `owner`, and reads
// the layout into it. The root's Loaded runs; nothing else of its class does.
TComponent* CreateComponentFromLayout(std::string_view text, TComponent* owner);
TComponent* CreateComponentFromCompiledLayout(std::string_view bytes, TComponent* owner);
