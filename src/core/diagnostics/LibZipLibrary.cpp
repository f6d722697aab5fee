// libzip is loaded when logs are first zipped, not when Ordella starts: it pulls in libcrypto, whose
// loading and relocation is a noticeable part of the launch. The program is therefore not linked to
// libzip; the definitions below stand in for the libzip functions it calls, and each one resolves the
// real function from the library on its first call. A function not listed here fails the link.
#include "core/LogManager.h"

// The stand-ins are this program's own, so the header must not declare them exported.
#define ZIP_EXTERN __attribute__((visibility("hidden")))
#include <zip.h>

#include <type_traits>

#include <dlfcn.h>

namespace {

// The soname this build was linked against (set by the build).
constexpr const char *kSoname = ORDELLA_LIBZIP_SONAME;
constexpr const char *kUnavailable = "libzip cannot be loaded";

void *library()
{
    // Opened once, for the life of the process.
    static void *const handle = [] {
        void *opened = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
        if (!opened)
            LogManager::shared().log(LogLevel::error, QStringLiteral("libzip - cannot load ") + QLatin1String(kSoname) +
                                                          QStringLiteral(": ") + QString::fromLocal8Bit(::dlerror()));
        return opened;
    }();
    return handle;
}

template <typename Function> Function resolve(const char *name)
{
    void *handle = library();
    void *symbol = handle ? ::dlsym(handle, name) : nullptr;
    if (handle && !symbol)
        LogManager::shared().log(LogLevel::error, QStringLiteral("libzip - no function ") + QLatin1String(name));
    return reinterpret_cast<Function>(symbol);
}

// What a function answers when libzip cannot be loaded: a failure its caller already handles.
template <typename Result> Result unavailable()
{
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_same_v<Result, const char *>)
        return kUnavailable;
    else if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else
        return Result(-1);
}

} // namespace

// Hidden: these stand-ins serve this program only and never take the place of libzip's own functions
// inside libzip once it is loaded.
#define ORDELLA_LIBZIP(result, name, parameters, arguments)                                                            \
    ZIP_EXTERN result name parameters                                                                                  \
    {                                                                                                                  \
        static const auto real = resolve<result(*) parameters>(#name);                                                 \
        if (!real)                                                                                                     \
            return unavailable<result>();                                                                              \
        return real arguments;                                                                                         \
    }

extern "C" {
ORDELLA_LIBZIP(int, zip_close, (zip_t * archive), (archive))
ORDELLA_LIBZIP(void, zip_discard, (zip_t * archive), (archive))
ORDELLA_LIBZIP(void, zip_error_fini, (zip_error_t * error), (error))
ORDELLA_LIBZIP(void, zip_error_init_with_code, (zip_error_t * error, int code), (error, code))
ORDELLA_LIBZIP(const char *, zip_error_strerror, (zip_error_t * error), (error))
ORDELLA_LIBZIP(zip_int64_t, zip_file_add, (zip_t * archive, const char *name, zip_source_t *source, zip_flags_t flags),
               (archive, name, source, flags))
ORDELLA_LIBZIP(zip_t *, zip_open, (const char *path, int flags, int *error), (path, flags, error))
ORDELLA_LIBZIP(zip_source_t *, zip_source_file,
               (zip_t * archive, const char *path, zip_uint64_t start, zip_int64_t length),
               (archive, path, start, length))
ORDELLA_LIBZIP(void, zip_source_free, (zip_source_t * source), (source))
ORDELLA_LIBZIP(const char *, zip_strerror, (zip_t * archive), (archive))
}
