#include "HeldFolders.h"

// The system opens each path whole, following its links itself: no folder is walked to, none held.
struct THeldFolders::State {};

THeldFolders::THeldFolders() : state_(std::make_unique<State>()) {}
THeldFolders::~THeldFolders() = default;
THeldFolders::THeldFolders(THeldFolders&&) noexcept = default;
THeldFolders& THeldFolders::operator=(THeldFolders&&) noexcept = default;
