/*
 * Keeps the one application object reachable through Application() and hands the loop, the pump
 * and the boxes to the platform's part. It counts running handlers: a close asked for during one
 * is recorded by MayCloseMainForm and carried out by HandlerEnded once the count falls to zero.
 */
#include "Application.h"

#include "NativeApplication.h"
#include "Screen.h"

#include "StreamErrors.h"

namespace {

// Set by the constructor and cleared by the destructor, so Application() may only be called while
// one lives.
TApplication* instance = nullptr;

}

TApplication::TApplication()
    : native_(std::make_unique<TNativeApplication>())
{
    instance = this;
}

TApplication::~TApplication()
{
    instance = nullptr;
}

std::string TApplication::Title() const
{
    return TitleFromFileName(native_->ExecutableFileName());
}

int TApplication::Run(TForm& mainForm)
{
    terminated_ = false;
    const int result = native_->Run(mainForm);
    // Met or not, it was this loop's.
    terminated_ = false;
    return result;
}

void TApplication::ProcessMessages()
{
    native_->ProcessMessages();
}

void TApplication::ShowException(const std::exception& error)
{
    const TDefaultCursorWhileOpen defaultCursor;
    native_->ShowBox(TBoxKind::Error, Title(), ErrorDisplayText(error.what()));
}

bool TApplication::MayCloseMainForm()
{
    if (handlersRunning_ == 0)
        return true;
    terminated_ = true;
    return false;
}

void TApplication::HandlerEnded()
{
    if (--handlersRunning_ == 0 && terminated_)
        native_->Quit();
}

TApplication& Application()
{
    return *instance;
}

std::string TitleFromFileName(const std::string& fileName)
{
    // For "PairVane.exe" this gives "PairVane", then "Pairvane"; a name that starts with a full
    // stop gives an empty title.
    const std::string name = fileName.substr(0, fileName.find('.'));
    if (name.empty())
        return name;
    // The first character whole, however many bytes it takes.
    std::size_t first = 1;
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80)
        ++first;
    return name.substr(0, first) + LowerCase(name.substr(first));
}
