// Entry point of the configurator. Until the main window exists it reports what is built.
#include <cstdio>

int main()
{
    std::puts("JEK configurator: the field layer and the GUI library are being built; "
              "no main window yet. Try tools/fieldsim meanwhile.");
    return 0;
}
