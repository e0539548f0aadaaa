/*
 * Runs a program in a given directory and returns its exit status with its standard output and
 * standard error kept apart. Output comes through a pipe that is drained while the program runs;
 * errors go to a temporary file that is read once it has ended, so only one stream has to be
 * drained live. Standard input is the NUL device. Failing to create the pipe, the temporary file's
 * name or the process throws.
 */
#include "windows/run_program.h"

#include <windows.h>

#include <stdexcept>

namespace wealth::testing_support {
namespace {

HANDLE OpenNul() {
  // The TRUE makes the handle inheritable, which the program needs to use it as a standard handle.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, 0, nullptr);
}

// A fresh file in the temporary directory for standard error, inherited by
// the program and removed when it closes.
HANDLE OpenErrorFile() {
  char directory[MAX_PATH], name[MAX_PATH];
  if (GetTempPathA(MAX_PATH, directory) == 0 ||
      GetTempFileNameA(directory, "err", 0, name) == 0) {
    throw std::runtime_error("GetTempFileName");
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // GetTempFileNameA with a zero number has already created the file, so it is opened here over
  // the existing one.
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ReadFromStart(HANDLE file) {
  std::string text;
  // The program's inherited handle shares this file position, which its writes have moved to the
  // end.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD n;
  while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    text.append(buffer, n);
  }
  return text;
}

// The build tree's paths are those of the build host. Under wine a host
// path is on drive Z:, which wine maps onto the host's root.
std::string WindowsPath(const std::string& path) {
  return !path.empty() && path[0] == '/' ? "Z:" + path : path;
}

}  // namespace

ChildResult RunProgramIn(const std::string& dir,
                         const std::string& host_program, bool without_console,
                         const std::string& arguments) {
  std::string program = WindowsPath(host_program);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  // Only the write end is meant for the program, so the read end is taken out of inheritance.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = OpenNul();
  HANDLE error = OpenErrorFile();
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = write_end;
  startup.hStdError = error;
  // The quotes keep a path with spaces together as the first argument.
  std::string command = "\"" + program + "\"";
  if (!arguments.empty()) command += " " + arguments;
  PROCESS_INFORMATION process = {};
  BOOL started =
      CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                     without_console ? DETACHED_PROCESS : 0, nullptr,
                     dir.c_str(), &startup, &process);
  // The parent's copy of the write end must go before reading: while it is open, the loop below
  // would never see the end of the pipe.
  CloseHandle(write_end);
  CloseHandle(nul);
  if (!started) {
    CloseHandle(read_end);
    CloseHandle(error);
    throw std::runtime_error("CreateProcess " + program);
  }
  ChildResult result;
  char buffer[4096];
  DWORD n;
  // Reading comes before waiting, since a program blocked on a full pipe would never exit.
  while (::ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    result.output.append(buffer, n);
  }
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
  result.error = ReadFromStart(error);
  CloseHandle(error);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.status = static_cast<int>(status);
  return result;
}

}  // namespace wealth::testing_support
