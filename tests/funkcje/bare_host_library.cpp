// A library in place of a host library, without any of its exports.
extern "C" __attribute__((visibility("default"))) int bare_host_library_marker()
{
    return 1;
}
