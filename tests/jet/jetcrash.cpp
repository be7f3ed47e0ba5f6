// Stands in for the conversion helper and dies as a helper might on a damaged
// file, to show that the program survives it and changes nothing.

#include <cstdlib>

int main() { std::abort(); }
