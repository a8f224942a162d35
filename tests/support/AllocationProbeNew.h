// The replaced global operator new and delete of a test program whose tests count allocations
// with the shared probe (AllocationProbe.h): every allocation goes through Note. Include this in
// exactly one source file of the program, as a program has one replaced operator new.
#pragma once

#include "tests/support/AllocationProbe.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    testsupport::allocprobe::Note();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    testsupport::allocprobe::Note();
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
