// Placeholder: replaced by the real generator.
#include <cstdio>
int main() { return 0; }
