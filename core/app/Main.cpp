// Process entry: hands over to the program's WinMain-style entry.
#include <cstdio>

int main(int, char**)
{
    std::puts("Vantrel: engine foundation built; the program shell comes next.");
    return 0;
}
