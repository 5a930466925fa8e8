/*
 * Resolves a class id to its registered library, loads that library once under a lock, and calls
 * its exported entry point to get the class object. CoCreateInstance then asks that object's class
 * factory for the instance. A failed call leaves the out-pointer null.
 */
#include "platform/com/create_instance.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/base/debug_output.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_ptr.h"

namespace platform::com {
namespace {

std::mutex g_librariesMutex;
// Loaded libraries by path. They are never closed: objects and class
// factories they made may live anywhere in the process until it ends.
std::map<std::string, void*>& Libraries() {
    // Allocated and never deleted, so the map stays usable by code that runs during static
    // destruction.
    static auto* libraries = new std::map<std::string, void*>();
    return *libraries;
}

HRESULT LoadEntryPoint(const std::string& path, DllGetClassObjectFunction& entry) {
    std::lock_guard lock(g_librariesMutex);
    // operator[] inserts a null handle for a new path. The entry is erased again when loading
    // fails, so a later call retries the load.
    void*& handle = Libraries()[path];
    if (!handle) {
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here.
        // RTLD_LOCAL keeps each library's DllGetClassObject out of the global symbol namespace.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            DebugOutput("com: cannot load " + path + ": " + (why ? why : "unknown reason"));
            Libraries().erase(path);
            return E_MODULE_NOT_FOUND;
        }
    }
    entry = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(handle, kDllGetClassObjectName));
    return entry ? S_OK : CO_E_ERRORINDLL;
}

}  // namespace

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    const auto library = FindInprocServer(clsid);
    if (!library) return REGDB_E_CLASSNOTREG;
    DllGetClassObjectFunction entry = nullptr;
    if (const HRESULT loaded = LoadEntryPoint(library->string(), entry); Failed(loaded)) return loaded;
    const HRESULT result = entry(clsid, iid, object);
    if (Failed(result)) *object = nullptr;
    return result;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    if (const HRESULT result = CoGetClassObject(clsid, IID_IClassFactory, factory.PutVoid()); Failed(result)) {
        return result;
    }
    const HRESULT result = factory->CreateInstance(outer, iid, object);
    if (Failed(result)) *object = nullptr;
    return result;
}

}  // namespace platform::com
