/*
 * Counts the heap, lock and file calls that a thread makes while an audit runs on it, and lets the
 * calls go through unchanged. In a normal build this program's own definitions of those functions
 * take the place of the library's: they count, then forward to glibc's __libc_ functions or to the
 * next definition found by dlsym. In a sanitizer build two allocator hooks do the counting, for
 * the heap only. The flag and the counters are thread-local, so an audit sees just its own thread,
 * while the table of permitted lock ranges is shared by the whole process. The counting code runs
 * inside malloc and pthread_mutex_lock, so it must not allocate or lock itself.
 */
#include "tests/helpers/RealTimeAudit.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // The sanitizer runtime replaces malloc itself, so with this set the replacements further down
 // are left out and the hooks are used.
 #define TOVRAKOLT_SANITIZER_OWNS_THE_HEAP 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  // The feature test is nested, so that a compiler without __has_feature does not have to parse
  // it.
  #define TOVRAKOLT_SANITIZER_OWNS_THE_HEAP 1
 #endif
#endif

#if TOVRAKOLT_SANITIZER_OWNS_THE_HEAP
// In every sanitizer runtime, but declared only in clang's headers, not in gcc's.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));
#else
 #include <cstdarg>
 #include <cstdio>
 #include <dlfcn.h>
 #include <fcntl.h>
 #include <pthread.h>
 #include <unistd.h>
#endif

namespace
{
using tovrakolt::test::RealTimeViolations;

// Constant-initialised, so reading them from inside malloc never runs an initialiser.
thread_local bool auditing = false;
// Keeps its values after an audit ends; the next audit on the thread clears them.
thread_local RealTimeViolations counted {};

// One slot of the table. It is claimed first, then its bounds are written, then it becomes active;
// giving it up goes the other way round. The two flags are separate so that a slot can belong to
// someone while its bounds are not yet readable.
struct PermittedRange
{
    std::atomic<bool> claimed { false }; // owned by a PermittedLocks
    std::atomic<bool> active { false };  // its bounds are set and may be read
    std::atomic<const char*> begin { nullptr };
    std::atomic<std::size_t> size { 0 };
};
// A fixed array, because it is searched while a lock is being taken, where growing a container
// would allocate.
std::array<PermittedRange, 8> permittedRanges;

// Looks for an active range that holds the address. The end is exclusive: an object at address
// 1000 with size 64 covers 1000 to 1063, and a mutex at 1064 is counted.
bool isPermitted (const void* lockObject) noexcept
{
    const auto* address = static_cast<const char*> (lockObject);
    for (const auto& range : permittedRanges)
    {
        // This acquire pairs with the release store in the PermittedLocks constructor, so the
        // relaxed reads of the bounds below see the values written before it.
        if (! range.active.load (std::memory_order_acquire))
            continue;
        const char* begin = range.begin.load (std::memory_order_relaxed);
        if (address >= begin && address < begin + range.size.load (std::memory_order_relaxed))
            return true;
    }
    return false;
}

void countAllocation() noexcept
{
    if (auditing)
        ++counted.allocations;
}

// Freeing a null pointer releases nothing and is not counted.
void countDeallocation (const void* memory) noexcept
{
    if (auditing && memory != nullptr)
        ++counted.deallocations;
}

// Unused in sanitizer builds, where no lock function is replaced, hence the attribute; the same
// goes for countFileOperation.
[[maybe_unused]] void countLock (const void* lockObject) noexcept
{
    if (auditing && ! isPermitted (lockObject))
        ++counted.locks;
}

[[maybe_unused]] void countFileOperation() noexcept
{
    if (auditing)
        ++counted.fileOperations;
}
} // namespace

namespace tovrakolt::test
{
std::ostream& operator<< (std::ostream& out, const RealTimeViolations& violations)
{
    return out << violations.allocations << " allocations, " << violations.deallocations << " deallocations, "
               << violations.locks << " locks, " << violations.fileOperations << " file operations";
}

RealTimeAudit::RealTimeAudit() noexcept
{
    // Cleared before counting starts. As the counters belong to the thread and not to the object,
    // a second audit begun on the same thread starts the first one's counts again from zero.
    counted = {};
    auditing = true;
}

RealTimeAudit::~RealTimeAudit()
{
    // After an explicit finish() the destructor leaves the thread's flag alone, so it cannot
    // switch off an audit that was begun later.
    if (running)
        finish();
}

// Has to run on the thread that created the audit, because it clears that thread's flag and
// returns that thread's counts.
RealTimeViolations RealTimeAudit::finish() noexcept
{
    auditing = false;
    running = false;
    return counted;
}

// Takes the first unclaimed slot and remembers its index for the destructor. The object itself is
// not touched, only its address range is noted.
PermittedLocks::PermittedLocks (const void* object, std::size_t size) noexcept : slot (-1)
{
    for (std::size_t i = 0; i < permittedRanges.size(); ++i)
    {
        auto& range = permittedRanges[i];
        // Set anew for each slot, because a failed exchange overwrites it with true.
        bool expected = false;
        // If several threads try for the same slot, one wins the exchange and the others move on
        // to the next.
        if (! range.claimed.compare_exchange_strong (expected, true))
            continue;
        range.begin.store (static_cast<const char*> (object), std::memory_order_relaxed);
        range.size.store (size, std::memory_order_relaxed);
        // Publishes the bounds: a thread that sees active as true also sees the begin and size
        // stored above.
        range.active.store (true, std::memory_order_release);
        slot = static_cast<int> (i);
        return;
    }
    std::abort(); // more permitted objects than a test ever needs
}

PermittedLocks::~PermittedLocks()
{
    auto& range = permittedRanges[static_cast<std::size_t> (slot)];
    // Deactivated before it is given up. In the other order a new owner could claim the slot while
    // it still looked active, and readers could mix old and new bounds.
    range.active.store (false, std::memory_order_release);
    range.claimed.store (false, std::memory_order_release);
}

// Lets a test tell a lock or file count of zero that was measured from one that could not be.
bool auditSeesLocksAndFiles() noexcept
{
#if TOVRAKOLT_SANITIZER_OWNS_THE_HEAP
    return false;
#else
    return true;
#endif
}
} // namespace tovrakolt::test

#if TOVRAKOLT_SANITIZER_OWNS_THE_HEAP

// The sanitizer's allocator reports every malloc, operator new and free to these hooks.
namespace
{
void onAllocation (const volatile void*, std::size_t) { countAllocation(); }
void onDeallocation (const volatile void* memory) { countDeallocation (const_cast<const void*> (memory)); }

// The variable exists for its initialiser, which registers the hooks during the program's static
// initialisation.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onDeallocation);
} // namespace

#else

// glibc's own entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Calls glibc directly instead of through dlsym, which may allocate itself and would then come
// back here. A size of 0 becomes 1, so a null result means failure, as allocateOrThrow assumes.
void* allocate (std::size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

// Takes the size first, while memalign and aligned_alloc take the alignment first, so the callers
// below swap the two.
void* allocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}

void release (void* memory) noexcept
{
    countDeallocation (memory);
    __libc_free (memory);
}

// Turns the null of a failed allocation into the exception that the throwing forms of operator new
// must report.
void* allocateOrThrow (std::size_t size)
{
    if (void* memory = allocate (size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* memory = allocateAligned (size, static_cast<std::size_t> (alignment)))
        return memory;
    throw std::bad_alloc();
}

// The next definition of a libc function after this executable's, looked up once.
template <typename Function>
Function next (std::atomic<Function>& cache, const char* name) noexcept
{
    // Several threads may find the cache empty and do the lookup together; they store the same
    // address, so no lock is needed, which matters inside the lock functions.
    Function function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT skips this program's own definition; finding that one would make the
        // replacement call itself without end.
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        // Without the real function there is nothing to forward to, and no return value would be
        // right for every caller.
        if (function == nullptr)
            std::abort();
        cache.store (function, std::memory_order_release);
    }
    return function;
}

// TOVRAKOLT_NEXT(open) becomes next (openNext, "open"), so a cache variable must be named exactly
// after its function, with Next appended.
#define TOVRAKOLT_NEXT(name) next (name##Next, #name)
} // namespace

extern "C"
{
void* malloc (std::size_t size) noexcept { return allocate (size); }
void free (void* memory) noexcept { release (memory); }

// Passes count and size on separately, which leaves the overflow check of their product and the
// zeroing to glibc.
void* calloc (std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    return __libc_calloc (count, size);
}

// Counts as one allocation whatever the arguments are, and not as a deallocation, even if glibc
// moves the block and frees the old one.
void* realloc (void* memory, std::size_t size) noexcept
{
    countAllocation();
    return __libc_realloc (memory, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept { return allocateAligned (size, alignment); }
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return allocateAligned (size, alignment); }

// Reports failure by its return value instead of errno, and leaves *result as it was in that case.
int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    void* memory = allocateAligned (size, alignment);
    if (memory == nullptr)
        return ENOMEM;
    *result = memory;
    return 0;
}

void* valloc (std::size_t size) noexcept { return allocateAligned (size, static_cast<std::size_t> (sysconf (_SC_PAGESIZE))); }
}

// The forms of operator new use the helpers above and not the replaced malloc, so one new counts
// once. They are replaced together with the forms of delete, so that blocks come from glibc's heap
// and go back to it whichever pair is used.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, static_cast<std::size_t> (alignment));
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, static_cast<std::size_t> (alignment));
}

// The forms of delete ignore size and alignment, since __libc_free needs just the pointer, also
// for blocks from __libc_memalign.
void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory); }

namespace
{
// Caches of the real functions, null until the first call. They are constant-initialised, so a
// lock taken during static initialisation already finds them usable. Each type must match the real
// signature, as next() casts the looked-up address to it.
std::atomic<int (*) (pthread_mutex_t*)> pthread_mutex_lockNext { nullptr };
std::atomic<int (*) (pthread_mutex_t*)> pthread_mutex_trylockNext { nullptr };
std::atomic<int (*) (pthread_mutex_t*, const timespec*)> pthread_mutex_timedlockNext { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> pthread_rwlock_rdlockNext { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> pthread_rwlock_wrlockNext { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> pthread_rwlock_tryrdlockNext { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> pthread_rwlock_trywrlockNext { nullptr };
std::atomic<int (*) (pthread_spinlock_t*)> pthread_spin_lockNext { nullptr };

std::atomic<int (*) (const char*, int, ...)> openNext { nullptr };
std::atomic<int (*) (const char*, int, ...)> open64Next { nullptr };
std::atomic<int (*) (int, const char*, int, ...)> openatNext { nullptr };
std::atomic<int (*) (int, const char*, int, ...)> openat64Next { nullptr };
std::atomic<int (*) (const char*, mode_t)> creatNext { nullptr };
std::atomic<FILE* (*) (const char*, const char*)> fopenNext { nullptr };
std::atomic<FILE* (*) (const char*, const char*)> fopen64Next { nullptr };
std::atomic<ssize_t (*) (int, void*, std::size_t)> readNext { nullptr };
std::atomic<ssize_t (*) (int, const void*, std::size_t)> writeNext { nullptr };
std::atomic<ssize_t (*) (int, void*, std::size_t, off_t)> preadNext { nullptr };
std::atomic<ssize_t (*) (int, const void*, std::size_t, off_t)> pwriteNext { nullptr };
std::atomic<std::size_t (*) (void*, std::size_t, std::size_t, FILE*)> freadNext { nullptr };
std::atomic<std::size_t (*) (const void*, std::size_t, std::size_t, FILE*)> fwriteNext { nullptr };

// open() takes a mode only when it may create the file.
mode_t modeArgument (int flags, va_list arguments)
{
    // Reading an argument that was not passed is undefined, so the flags decide. O_TMPFILE
    // consists of several bits, one of them shared with O_DIRECTORY, so the whole mask is
    // compared: opening a plain directory does not count as creating a file.
    return ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) ? static_cast<mode_t> (va_arg (arguments, int)) : 0;
}
} // namespace

extern "C"
{
// Counts before forwarding, so the attempt is recorded even if the thread then has to wait.
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    countLock (mutex);
    return TOVRAKOLT_NEXT (pthread_mutex_lock) (mutex);
}

// Counted even when the mutex is busy and the call returns without it.
int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    countLock (mutex);
    return TOVRAKOLT_NEXT (pthread_mutex_trylock) (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* until) noexcept
{
    countLock (mutex);
    return TOVRAKOLT_NEXT (pthread_mutex_timedlock) (mutex, until);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    countLock (lock);
    return TOVRAKOLT_NEXT (pthread_rwlock_rdlock) (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    countLock (lock);
    return TOVRAKOLT_NEXT (pthread_rwlock_wrlock) (lock);
}

// As with the mutex, an attempt that fails counts like one that succeeds.
int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock) noexcept
{
    countLock (lock);
    return TOVRAKOLT_NEXT (pthread_rwlock_tryrdlock) (lock);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* lock) noexcept
{
    countLock (lock);
    return TOVRAKOLT_NEXT (pthread_rwlock_trywrlock) (lock);
}

int pthread_spin_lock (pthread_spinlock_t* lock) noexcept
{
    countLock (const_cast<const int*> (lock)); // the spin lock is a volatile int
    return TOVRAKOLT_NEXT (pthread_spin_lock) (lock);
}





// Fetches the optional mode and passes it on in any case; it is 0 where the flags call for none,
// and the real function ignores it then.
int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeArgument (flags, arguments);
    va_end (arguments);
    countFileOperation();
    return TOVRAKOLT_NEXT (open) (path, flags, mode);
}

// A library function of its own beside open, so it needs its own replacement and cache; the same
// holds for openat64 and fopen64.
int open64 (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeArgument (flags, arguments);
    va_end (arguments);
    countFileOperation();
    return TOVRAKOLT_NEXT (open64) (path, flags, mode);
}

int openat (int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeArgument (flags, arguments);
    va_end (arguments);
    countFileOperation();
    return TOVRAKOLT_NEXT (openat) (directory, path, flags, mode);
}

int openat64 (int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeArgument (flags, arguments);
    va_end (arguments);
    countFileOperation();
    return TOVRAKOLT_NEXT (openat64) (directory, path, flags, mode);
}

int creat (const char* path, mode_t mode)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (creat) (path, mode);
}

FILE* fopen (const char* path, const char* mode)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (fopen) (path, mode);
}

FILE* fopen64 (const char* path, const char* mode)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (fopen64) (path, mode);
}

// Counts whatever the descriptor refers to, so reading a pipe or a socket is a file operation too.
ssize_t read (int file, void* data, std::size_t size)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (read) (file, data, size);
}

// Writing to standard output or standard error through this function counts as well.
ssize_t write (int file, const void* data, std::size_t size)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (write) (file, data, size);
}

ssize_t pread (int file, void* data, std::size_t size, off_t offset)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (pread) (file, data, size, offset);
}

ssize_t pwrite (int file, const void* data, std::size_t size, off_t offset)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (pwrite) (file, data, size, offset);
}

// One call counts once, however many items it asks for, and even if the stream's buffer can serve
// it without reading the file.
std::size_t fread (void* data, std::size_t size, std::size_t count, FILE* stream)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (fread) (data, size, count, stream);
}

// Counts at the call, even if the data just goes into the stream's buffer and reaches the file
// later.
std::size_t fwrite (const void* data, std::size_t size, std::size_t count, FILE* stream)
{
    countFileOperation();
    return TOVRAKOLT_NEXT (fwrite) (data, size, count, stream);
}
}

#endif
