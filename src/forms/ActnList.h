// Actions: a caption, an enabled state and OnExecute, shared by the buttons linked to them.
#pragma once

#include <string>
#include <vector>

#include "Component.h"

namespace qex {

class TButton;
class TActionList;

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const override { return "TBasicAction"; }
    TNotifyEvent OnExecute;
    // Runs OnExecute through the event dispatcher; false when there is none or the action is
    // disabled.
    virtual bool Execute();
};

class TAction : public TBasicAction {
public:
    explicit TAction(TComponent* owner);
    ~TAction() override;
    const char* ClassName() const override { return "TAction"; }
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    const std::wstring& CaptionW() const { return caption_; }
    void SetCaptionW(const std::wstring& caption);  // linked buttons follow
    std::string Hint() const;
    void SetHint(const std::string& hint);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);                   // linked buttons follow
    TActionList* ActionList() const { return actionList_; }
    void SetActionList(TActionList* list);
    bool Execute() override;

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool GetTextProperty(const std::string& name, std::wstring& value) const override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    void Loaded() override;

private:
    friend class TButton;
    void Link(TButton* button);
    void Unlink(TButton* button);
    std::wstring caption_;
    std::wstring hint_;
    bool enabled_ = true;
    TActionList* actionList_ = nullptr;
    std::string actionListName_;
    std::vector<TButton*> clients_;
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const override { return "TActionList"; }
    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int index) const { return actions_.at(static_cast<size_t>(index)); }

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};

}  // namespace qex
