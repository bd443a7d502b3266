// The services of the lower layers that their accessors answer while the
// application lives: the screen fade, the fonts and glyph caches, the still
// caches, the cursors, the magic manager, the blackout, the login profile,
// the sound and game options, the input-method manager, the title banner,
// what the sea scenes and their cameras, colours, clouds and ship textures
// share, the default lights, the particle buffer, hooks and effect
// registers, the engine's random numbers and noise tables, the cloth
// scratch memory and the texture format snapshot. Each is the current one of
// its kind (common/currentcontext.h) from the application's start to its
// end; a test that builds an application gets fresh ones.
#pragma once

#include <memory>

class CGameCoreSteps;
struct SAppContextServices;

// Makes them (the newest of their kinds) and ends them in reverse order;
// those that take part in the game core's reset and unload (the battle log,
// the drink window's words) register their steps on the list given.
class CAppContextServices {
public:
    explicit CAppContextServices(CGameCoreSteps& steps);
    ~CAppContextServices();
    CAppContextServices(const CAppContextServices&) = delete;
    CAppContextServices& operator=(const CAppContextServices&) = delete;

private:
    std::unique_ptr<SAppContextServices> m_pServices;
};
