// A stand-in host library: two exports and some static state.
namespace {
int g_calls = 0;
}

extern "C" int _Dodaj(int a, int b)
{
    return a + b;
}

extern "C" int _Licznik()
{
    return ++g_calls;
}
