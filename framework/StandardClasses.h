#pragma once
// Makes the framework's creatable classes known to stored layouts: forms and
// the standard controls. Safe to call more than once.

void RegisterStandardClasses();
