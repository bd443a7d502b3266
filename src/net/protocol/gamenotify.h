// The consumers of decoded game notifications: one handler per category,
// called by the application's server event dispatch with the event,
// category, subtype, value and object exactly as the game socket raised
// them. The object lives only during the call: a handler copies what it
// needs. The subsystem that handles a category registers its handler in the
// application's CGameNotifyHandlers when it starts.
#pragma once

class IGameNotifyHandler {
public:
    virtual void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) = 0;

protected:
    ~IGameNotifyHandler() = default;
};

// The handlers by category 0..255.
class CGameNotifyHandlers {
public:
    enum { CATEGORY_COUNT = 256 };

    // Registers the handler of a category (null removes it); answers the one
    // it replaces. Other categories are ignored (null).
    IGameNotifyHandler* Register(int category, IGameNotifyHandler* handler);
    // The handler of a category, or null.
    IGameNotifyHandler* Find(int category) const;

private:
    IGameNotifyHandler* m_handlers[CATEGORY_COUNT] = {};
};
