// Commits one fault on purpose, chosen by its argument, so that the sanitizer build shows it still catches
// each kind: a suite that passes under the sanitizers means something only while this fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const char *fault = argv[1];
    // Sizes and values come from the arguments, so the compiler cannot see the fault and drop it.
    const int size = argc + 6;
    if (std::strcmp(fault, "heap-overflow") == 0) {
        // Through a volatile copy, so that only AddressSanitizer can know the block's size.
        char *volatile bytes = static_cast<char *>(std::malloc(size_t(size)));
        bytes[size] = 'x';
        std::printf("%c\n", bytes[size]);
        std::free(bytes);
    } else if (std::strcmp(fault, "leak") == 0) {
        char *bytes = static_cast<char *>(std::malloc(size_t(size)));
        std::snprintf(bytes, size_t(size), "%s", fault);
        std::printf("%s\n", bytes);
        bytes = nullptr;
    } else if (std::strcmp(fault, "signed-overflow") == 0) {
        const int big = 0x7ffffff0 + argc;
        std::printf("%d\n", big * size);
    } else {
        return 2;
    }
    return 0;
}
