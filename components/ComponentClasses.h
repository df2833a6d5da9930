#pragma once
// Makes the reusable controls known to stored layouts. Safe to call more
// than once.

void RegisterComponentClasses();
