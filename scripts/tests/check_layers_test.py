#!/usr/bin/env python3
"""Each rule of scripts/check_layers refuses what it is there to refuse: a small tree with one offending
file per case, and the same tree without it passes."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_layers")

# What a clean tree holds: one engine file in a layer, a cli file, a CMakeLists.
CLEAN = {
    "engine/progress.cpp": '#include "engine/progress.h"\nint report() { return 0; }\n',
    "engine/progress.h": "int report();\n",
    "cli/kv3_main.cpp": "int main() { return 0; }\n",
    "CMakeLists.txt": 'if(NOT KV_FUZZ)\n  message(STATUS "off")\n  return()\nendif()\n'
                      "function(f)\n  return()\nendfunction()\ninclude(${X}/part.cmake)\n",
}

# (what, file, text, the words the breach line must hold)
CASES = [
    ("dialog call in engine", "engine/progress.cpp",
     'void f(HWND w) { SetDlgItemText(w, 258, "Saving"); }\n', "SetDlgItemText"),
    ("window message in engine", "engine/progress.cpp",
     "void f(HWND w) { SendMessage(w, 1, 0, 0); }\n", "SendMessage"),
    ("settings read in engine", "engine/progress.cpp",
     "int f() { return g_settings.PBO; }\n", "g_settings"),
    ("key buffers read in engine", "engine/progress.cpp",
     "const char* f() { return g_keys.des1; }\n", "g_keys"),
    ("current algorithm written by engine", "engine/progress.cpp",
     "void f() { set_current_algorithm(ALG_DES1); }\n", "set_current_algorithm"),
    ("window made in cli", "cli/kv3_main.cpp",
     'void f() { CreateWindow("X", "", 0, 0, 0, 1, 1, 0, 0, 0, 0); }\n', "kv3 makes no window"),
    ("window class in cli", "cli/console_presenter.cpp",
     "void f(WNDCLASS* c) { RegisterClass(c); }\n", "RegisterClass"),
    ("optional include", "shell/CMakeLists.txt",
     "include(${CMAKE_CURRENT_SOURCE_DIR}/dialogs.cmake OPTIONAL)\n", "OPTIONAL"),
    ("silent return", "shell/program.cmake",
     "if(NOT TARGET kv_shell_core)\n  return()\nendif()\n", "return()"),
]

def run(files):
    with tempfile.TemporaryDirectory() as top:
        for rel, text in files.items():
            path = os.path.join(top, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECK, top], capture_output=True, text=True)
        return r.returncode, r.stdout

def main():
    failures = []
    code, out = run(CLEAN)
    if code != 0:
        failures.append(f"the clean tree is refused:\n{out}")
    for what, rel, text, words in CASES:
        files = dict(CLEAN)
        files[rel] = files.get(rel, "") + text
        code, out = run(files)
        if code == 0 or rel not in out or words not in out:
            failures.append(f"{what}: not refused (exit {code}):\n{out}")
    for f in failures:
        print(f)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} refusals fire" if not failures else "FAILED")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
