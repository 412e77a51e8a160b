#pragma once
// The about box on the screen: draws TAboutBox, drives its two timers while
// it is shown, and forwards clicks on the logo and the address labels.
#include <QDialog>

#include <utility>
#include <vector>

class QLabel;
class QTimer;
class QWidget;

namespace kalmeto {
class Notifier;
class TAboutBox;
class TIconSlot;
class TTimer;
}

namespace kalmeto::gui {

class AboutView : public QDialog {
    Q_OBJECT
public:
    // Sets the model's ShowModal and CloseRequest hooks; the model must
    // outlive the view.
    explicit AboutView(TAboutBox& model, QWidget* parent = nullptr);
    ~AboutView() override;

protected:
    void done(int result) override;

private:
    void Refresh();
    void FollowTimer(TTimer& timer, QTimer& qtimer);

    TAboutBox& model_;
    QWidget* textPanel_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* exclamation_ = nullptr;
    QTimer* scrollTimer_ = nullptr;
    QTimer* iconTimer_ = nullptr;
    std::vector<std::pair<Notifier*, int>> connections_;
};

// Keeps the application's window icon (task bar) in step with the slot, from
// now until the end of the run; the slot must live as long as the
// application object.
void BindApplicationIcon(TIconSlot& applicationIcon);

}  // namespace kalmeto::gui
