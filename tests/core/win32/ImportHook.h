#pragma once

// The replacement in the place of a system function that this test program
// imports, for as long as the hook lives: the core, linked into the program,
// calls it then, so that a test sees which calls the core makes and in what
// order. Throws when the program does not import the function.
class TImportHook {
public:
    TImportHook(const char* function, void* replacement);
    ~TImportHook();
    TImportHook(const TImportHook&) = delete;
    TImportHook& operator=(const TImportHook&) = delete;

private:
    void** slot_;
    void* original_;
};
