/*
 * Reaches the current context's cloud brightness and derives precipitation flags from a cloud type
 * number.
 */
#include "world/environment/seaenvironment.h"

float& CloudRendererShare() { return CCloudRendererShare::Current().value; }

SCloudTypeInfo GetCloudTypeInfo(int type)
{
    SCloudTypeInfo info;
    info.precipitation = (type == 4 || type == 5) ? 1 : 0;
    info.snow = type == 5 ? 1 : 0;
    return info;
}
