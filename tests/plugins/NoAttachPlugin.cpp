// A library without the attach function: the loader must close it again.
extern "C" __attribute__((visibility("default"))) int TestPluginWithoutAttach()
{
    return 1;
}
