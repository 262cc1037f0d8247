/* An upgrade library file without the FileVersion string: its version data as km_version_info
   writes it, with the fixed version and the translation but no strings beside its name. */
__attribute__((section(".km_version"), used, aligned(1)))
static const char km_version_data[] = "KMVERSION 1\nFixedFileVersion 1.0.0.3\n"
                                      "FixedProductVersion 1.0.0.3\nTranslation 0415 04E2\n"
                                      "InternalName=aktu_niepelna\n";
