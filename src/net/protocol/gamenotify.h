// The consumers of decoded game notifications: one handler per category
// (the notification handlers of the game register themselves here), called
// by the application's server event dispatch with the event, category,
// subtype, value and object exactly as the game socket raised them. The
// object lives only during the call: a handler copies what it needs.
#pragma once

class IGameNotifyHandler {
public:
    virtual void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) = 0;

protected:
    ~IGameNotifyHandler() = default;
};

// Registers the handler of a category 0..255 (null removes it); answers the
// one it replaces. Other categories are ignored (null).
IGameNotifyHandler* SetGameNotifyHandler(int category, IGameNotifyHandler* handler);
// The handler of a category, or null.
IGameNotifyHandler* GetGameNotifyHandler(int category);
