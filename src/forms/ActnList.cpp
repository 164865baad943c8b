#include "ActnList.h"

#include <algorithm>

#include "StdCtrls.h"

namespace qex {

bool TBasicAction::Execute()
{
    if (!OnExecute) return false;
    DispatchEvent(OnExecute, this);
    return true;
}

TAction::TAction(TComponent* owner) : TBasicAction(owner) {}

TAction::~TAction()
{
    for (TButton* client : clients_) client->action_ = nullptr;
    SetActionList(nullptr);
}

std::string TAction::Caption() const { return WideToAnsi(caption_); }
void TAction::SetCaption(const std::string& caption) { SetCaptionW(AnsiToWide(caption)); }

void TAction::SetCaptionW(const std::wstring& caption)
{
    caption_ = caption;
    for (TButton* client : clients_) client->SetCaptionW(caption_);
}

std::string TAction::Hint() const { return WideToAnsi(hint_); }

void TAction::SetHint(const std::string& hint)
{
    hint_ = AnsiToWide(hint);
    for (TButton* client : clients_) client->SetHint(hint);
}

void TAction::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    for (TButton* client : clients_) client->SetEnabled(enabled_);
}

void TAction::SetActionList(TActionList* list)
{
    if (list == actionList_) return;
    if (actionList_) {
        auto& actions = actionList_->actions_;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    actionList_ = list;
    if (actionList_) actionList_->actions_.push_back(this);
}

bool TAction::Execute()
{
    if (!enabled_) return false;
    return TBasicAction::Execute();
}

void TAction::Link(TButton* button)
{
    clients_.push_back(button);
    button->SetCaptionW(caption_);
    button->SetEnabled(enabled_);
}

void TAction::Unlink(TButton* button)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), button), clients_.end());
}

bool TAction::SetProperty(const std::string& name, const TPropertyValue& value)
{
    if (SameTextAscii(name, "Caption")) SetCaptionW(value.AsText(name));
    else if (SameTextAscii(name, "Hint")) hint_ = value.AsText(name);
    else if (SameTextAscii(name, "Enabled")) SetEnabled(value.AsBoolean(name));
    else if (SameTextAscii(name, "ActionList")) actionListName_ = value.AsIdentifier(name);
    else if (SameTextAscii(name, "Category") || SameTextAscii(name, "ShortCut")) {
    } else return TBasicAction::SetProperty(name, value);
    return true;
}

bool TAction::GetTextProperty(const std::string& name, std::wstring& value) const
{
    if (SameTextAscii(name, "Caption")) value = caption_;
    else if (SameTextAscii(name, "Hint")) value = hint_;
    else return TBasicAction::GetTextProperty(name, value);
    return true;
}

bool TAction::SetEvent(const std::string& name, TNotifyEvent handler)
{
    if (!SameTextAscii(name, "OnExecute")) return TBasicAction::SetEvent(name, std::move(handler));
    OnExecute = std::move(handler);
    return true;
}

void TAction::Loaded()
{
    if (actionListName_.empty() || !Owner()) return;
    auto* list = dynamic_cast<TActionList*>(Owner()->FindComponent(actionListName_));
    if (!list) throw EPropertyError(Format("ActionList %s of %s not found", {actionListName_, Name()}));
    SetActionList(list);
}

}  // namespace qex
