/*
 * Sets and reads the calling thread's name through pthread, in buffers of 16 bytes: 15 characters
 * and the closing zero.
 */
#include "ThreadName.h"

#include <pthread.h>

void SetCurrentThreadName(const char* name)
{
    // Cut here because pthread refuses a longer name outright instead of shortening it.
    char shortName[16] = {};
    for (size_t i = 0; i < sizeof shortName - 1 && name[i] != '\0'; ++i)
        shortName[i] = name[i];
    pthread_setname_np(pthread_self(), shortName);
}

std::string CurrentThreadName()
{
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return name;
}
