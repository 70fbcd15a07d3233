// The two sides of the drawn tab selector, apart from any widget: what the tab controller asks of the
// selector (its selected segment, whether it is hidden), and what the selector asks of its delegate (the
// clicks, the badge's count, the indexing state, marking all e-documents as read). The widget
// (ZVNSegmentedControlView) implements the first and the tab controller (ZVNTabViewController5) the second;
// ZVNTabSelectorState stands in for the widget where there is none (headless logic).
#pragma once

class ZVNTabSelector
{
public:
    virtual ~ZVNTabSelector() = default;
    virtual int selectedTag() const = 0;
    // Selects the segment and redraws.
    virtual void selectTag(int tag) = 0;
    virtual bool isInvisible() const = 0;
    // While invisible only the background is painted.
    virtual void setInvisible(bool invisible) = 0;
    // Redraws (badge, indexing spinner).
    virtual void refresh() {}
};

class ZVNTabSelectorState : public ZVNTabSelector
{
public:
    int selectedTag() const override { return selectedTag_; }
    void selectTag(int tag) override { selectedTag_ = tag; }
    bool isInvisible() const override { return invisible_; }
    void setInvisible(bool invisible) override { invisible_ = invisible; }

private:
    int selectedTag_ = 0;
    bool invisible_ = false;
};

class ZVNSegmentedControlDelegate
{
public:
    virtual ~ZVNSegmentedControlDelegate() = default;
    // Whether a click may select a segment at all (not while the binder is locked).
    virtual bool acceptsSelectorClicks() const { return true; }
    // A click selected the segment of `tag`: show its tab.
    virtual void clickedButton(int tag) = 0;
    // Unseen e-documents; 0 or less shows no badge.
    virtual int unseenEDocumentsCount() const { return 0; }
    virtual bool isIndexingAbstracts() const { return false; }
    // The e-documents segment's context menu.
    virtual void flagAllEDocumentsAsSeen() {}
};
