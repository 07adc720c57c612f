// For the early-signal test: a dynamic-linker audit module that writes one
// byte to descriptor 3 once the loader has loaded and linked every library
// of the program, right before the program's own initialisation starts.

#include <link.h>
#include <unistd.h>

extern "C" unsigned int la_version(unsigned int /*version*/)
{
    return LAV_CURRENT;
}

extern "C" void la_preinit(uintptr_t* /*cookie*/)
{
    const char done = 'L';
    [[maybe_unused]] const ssize_t written = ::write(3, &done, 1);
}
