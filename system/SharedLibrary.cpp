#include "system/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const char *soname)
    : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{ }

void *SharedLibrary::Symbol(const char *name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}
