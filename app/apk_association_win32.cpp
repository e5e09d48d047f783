#include "apk_association_win32.h"

#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>

#include "command_line.h"
#include "program_path.h"
#include "registry_key_win32.h"

namespace {

const char kClassName[] = "quomAPKFile";
const char kClassesKey[] = "SOFTWARE\\Classes";
const char kClassKey[] = "SOFTWARE\\Classes\\quomAPKFile";
// APKs and the bundles of split APKs that stores hand out, all under the one class.
const char* const kExtensions[] = {".apk", ".apks", ".xapk", ".apkm"};
const char kExplorerExtensionsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
const char kProgidValue[] = "Progid";
const char kMuiCacheKey[] = "SOFTWARE\\Microsoft\\Windows\\ShellNoRoam\\MUICache";
const char kTypeName[] = "Android安装程序";
const char kOpenVerbName[] = "用quomAPK安装器打开";
const char kProgramTitle[] = "quomAPK安装器";

// Opens or creates the key and sets one text value; a step that fails is skipped.
void WriteTextValue(HKEY root, const std::string& path, const char* name, const std::string& text) {
    RegistryKey key;
    if (key.OpenOrCreate(root, path)) key.WriteText(name, text);
}

void WriteClass(HKEY root, const std::string& program) {
    const std::string classKey = kClassKey;
    WriteTextValue(root, classKey, nullptr, kTypeName);
    // The program quoted, so a folder with blanks stays one name; %1 unquoted, as the
    // program takes everything after its own name as the path, blanks included.
    WriteTextValue(root, classKey + "\\shell\\open\\command", nullptr,
                   QuotedCommand(program, "%1"));
    WriteTextValue(root, classKey + "\\DefaultIcon", nullptr, program + ",0");
    WriteTextValue(root, classKey + "\\shell\\open", nullptr, kOpenVerbName);
    for (const char* extension : kExtensions)
        WriteTextValue(root, kClassesKey + std::string("\\") + extension, nullptr, kClassName);
}

bool NamesOurClass(const RegistryKey& key, const char* valueName) {
    std::string value;
    return key.ReadText(valueName, &value) && _stricmp(value.c_str(), kClassName) == 0;
}

// An extension may belong to another program by now, or carry other programs' entries
// beside ours: only what this program wrote goes.
void RemoveExtension(RegistryKey& classes, const char* name) {
    RegistryKey extension;
    if (!extension.Open(classes.get(), name) || !NamesOurClass(extension, nullptr)) return;
    extension.DeleteValue(nullptr);
    bool empty = extension.IsEmpty();
    extension.Close();
    if (empty) classes.DeleteTree(name);
}

void RemoveClass(HKEY root) {
    RegistryKey classes;
    if (!classes.Open(root, kClassesKey)) return;
    classes.DeleteTree(kClassName);
    for (const char* extension : kExtensions) RemoveExtension(classes, extension);
}

void WriteAssociation() {
    const std::string program = ProgramFile();
    if (program.empty()) return;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) WriteClass(root, program);
    for (const char* extension : kExtensions)
        WriteTextValue(HKEY_CURRENT_USER, kExplorerExtensionsKey + std::string(extension),
                       kProgidValue, kClassName);
    // Only where the shell keeps that cache: the key is not created.
    RegistryKey cache;
    if (cache.Open(HKEY_CURRENT_USER, kMuiCacheKey))
        cache.WriteText(program.c_str(), kProgramTitle);
}

void RemoveAssociation() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RemoveClass(root);
    for (const char* extension : kExtensions) {
        RegistryKey explorer;
        if (explorer.Open(HKEY_CURRENT_USER, kExplorerExtensionsKey + std::string(extension)) &&
            NamesOurClass(explorer, kProgidValue))
            explorer.DeleteValue(kProgidValue);
    }
}

}  // namespace

void SetFileAssociation(bool on) {
    if (on) {
        WriteAssociation();
    } else {
        RemoveAssociation();
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
