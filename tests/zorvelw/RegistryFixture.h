/*
 * Writes two registry text files and points the environment variables for the machine and user
 * roots at them, so that code reading the registry through those variables sees known contents.
 */
#pragma once
// A registry store of two small roots in a temporary folder, in force for
// the life of the object.

#include "tests/kelpaw/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <string>

class RegistryFixture {
public:
    RegistryFixture()
        : m_machine("ZORVEL_REGISTRY_HKLM", m_folder / "hklm.reg"),
          m_user("ZORVEL_REGISTRY_HKCU", m_folder / "hkcu.reg") {
        WriteMachine("");
        Write("hkcu.reg", "[HKEY_CURRENT_USER\\Software\\Mine]\r\n\"Dir\"=\"/home/me\"\r\n");
    }

    // The machine's root, with `extra` lines appended.
    void WriteMachine(const std::string& extra) {
        // The whole file is rewritten, so the extra lines of an earlier call do not add up.
        Write("hklm.reg", "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\App]\r\n"
                          "@=\"/opt/app-default\"\r\n"
                          "\"InstallDir\"=\"/opt/app\"\r\n"
                          "\"Empty\"=\"\"\r\n"
                          "\"Count\"=dword:00000002\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\App\\Plugins]\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\NoDefault]\r\n"
                          "\"Other\"=\"x\"\r\n"
                          "[HKEY_LOCAL_MACHINE]\r\n"
                          "\"AtRoot\"=\"/srv\"\r\n" +
                              extra);
    }

private:
    void Write(const char* name, const std::string& body) {
        // Binary mode keeps CR LF as written. The unnamed stream closes at the end of the
        // statement, so a reader finds the complete file.
        std::ofstream(m_folder / name, std::ios::binary)
            << "Windows Registry Editor Version 5.00\r\n\r\n"
            << body;
    }

    // Declared first because both guards take paths below it; destruction runs in reverse, so they
    // end before the folder does.
    testsupport::TempFolder m_folder;
    kelpawtest::ScopedEnvironment m_machine;
    kelpawtest::ScopedEnvironment m_user;
};
