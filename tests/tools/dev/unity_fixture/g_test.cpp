// Defines a macro: compiles alone.
#define TWICE(x) ((x)*2)

int Four() { return TWICE(2); }
