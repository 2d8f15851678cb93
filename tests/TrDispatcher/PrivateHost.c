/* A host that loads the library privately (RTLD_LOCAL) and converts one
   document: PrivateHost LIBRARY INPUT OUTPUT.html; prints the status. */
#include <dlfcn.h>
#include <stdio.h>

typedef unsigned long (*Export2)(const char*, const char*, void*);

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("dlopen: %s\n", dlerror());
        return 1;
    }
    Export2 convert = (Export2)dlsym(library, "TSROV_ExportFromFile2");
    if (convert == NULL) return 1;
    printf("status %lu\n", convert(argv[2], argv[3], NULL));
    return 0;
}
