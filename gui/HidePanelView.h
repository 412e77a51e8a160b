#pragma once
// A collapsible panel: its header button at the top, its content below.
// Collapsed, the panel is exactly as high as the model says (the header plus
// the bevel); open, it takes its content's height, or fills its place when
// the model aligns it to the client area.
#include <QWidget>

namespace kalmeto {
class THidePanel;
}

namespace kalmeto::gui {

class AcBitBtnView;

class HidePanelView : public QWidget {
    Q_OBJECT
public:
    HidePanelView(THidePanel& model, QWidget* parent = nullptr);
    ~HidePanelView() override;

    THidePanel& Model() const { return model_; }
    AcBitBtnView* Header() const { return header_; }
    // Where the panel's controls go.
    QWidget* Content() const { return content_; }
    // Whether the panel takes the free height when open.
    bool FillsParent() const;

    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    THidePanel& model_;
    AcBitBtnView* header_;
    QWidget* content_;
    int connection_ = 0;
};

}  // namespace kalmeto::gui
