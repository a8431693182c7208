#pragma once

#include <QMainWindow>

#include <memory>

class QFileDialog;

namespace Ui {
class TfrmMain;
}

// The working window: a source and a destination path, and Go.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // As if the path had been chosen in the source dialog; a failure to load it is shown.
    void OpenSource(const QString& path);
    // The same for a path given to the program, as its bytes: one whose name the
    // window cannot show is refused, pointing to the terminal's conversion.
    void OpenSourceFromCommandLine(const QByteArray& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sbSourceClick();
    void sbDestClick();
    void btnGoClick();
    void mnuExitClick();
    void mnuAboutClick();

    // What choosing a source does once its name is known, whether from the dialog or a drop.
    void SourceChosen(const QString& path);

    std::unique_ptr<Ui::TfrmMain> ui;
    QFileDialog* dlgSource;
    QFileDialog* dlgDest;
};
