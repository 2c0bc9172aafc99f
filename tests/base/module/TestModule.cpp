// A tiny loadable module for the dynamic-library tests.
extern "C" __attribute__((visibility("default"))) int kavelin_test_module_answer(int factor)
{
    return 21 * factor;
}
