// The answers the interface code shares: graphic ids of the graphic sets,
// still numbers, game message ids and texts, colours, the blink value and
// the points above characters and objects where plates, numbers and stills
// hang. Ids follow the graphic manager (set << 16 | sprite; below 65536 the
// common set). Every lookup answers its "else" value (-1, 0, a default id,
// an empty text) for an argument outside its table.
#pragma once

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CCoreCharacter;

// ---- Graphic ids ---------------------------------------------------------------
int GetRankGraphicId(int rank);
// The fortune mark of a fortune kind: 131301 + kind for kinds 1 to 22, else
// -1 (no mark).
int GetFortuneGraphicId(int kind);
// Over a character's name plate, by its kind and rank bytes.
DWORD GetPlateRankGraphicId(BYTE kind, BYTE rank);
int GetTypeGraphicId(int type);
// The kind mark of a skill kind: 131150 for kind 1, 131151 for kind 2, -1
// (none) for any other.
int GetSkillKindGraphic(int kind);
int GetRecordTypeGraphicId(int type);
int GetEquipTypeGraphicId(int type);
int GetItemKindGraphicId(DWORD itemId);
int GetSkillTypeGraphicId(int type);
int GetGenreGraphicId(int genre);
int GetDiscoverFlowGraphicId(int value);
int GetDrinkGraphicId(int value);
int GetFleetMarkGraphicId(int mark);
// The change is read as a signed 16-bit value.
int GetTrendGraphicId(int change);

// ---- Still numbers -------------------------------------------------------------
int GetStillNumberOf(int n);
int GetNationStillNumber(int nation);
// The first of the nation's twelve picture stills.
int GetNationPictureStill(int nation);
int GetTypeStillNumber(int type);

// ---- Messages ------------------------------------------------------------------
int GetKindMessageId(int kind);
int GetItemUseMessageId(int kind);
CStringW GetEquipStateText(int state);
CStringW GetRecordTypeText(int type);
CStringW GetBookTypeText(int type);
CStringW GetEquipFlagText(int flag);
CStringW GetRecordTypeTextById(DWORD id);
int GetRecordTypeGraphicIdById(DWORD id);
CStringW GetItemKindName(DWORD itemId);
// Which side a percentage favours, in words: messages 885 to 889 (890 to
// 894 for variant 3), naming the first side above 54 and the second below 46.
CStringW GetComparisonText(int variant, int percentage, const WCHAR* first, const WCHAR* second);

// ---- Colours -------------------------------------------------------------------
D3DCOLOR GetGaugeColour(int value, int maximum, int dimmed);
D3DCOLOR GetItemGaugeColour(DWORD itemId, int value, int dimmed);
D3DCOLOR GetFriendshipColour(int level);
D3DCOLOR GetDiscoveryClassColour(int classValue);
// The latency monitor's colour of the game connection's latency (white
// without a connection).
D3DCOLOR GetLatencyColour();
// 0 at every whole second of the clock, 255 half a second later.
int GetBlinkAlpha();

// ---- Anchors -------------------------------------------------------------------
// A placement record: position and height.
struct SPlacement {
    D3DXVECTOR4 position;
    float height;
};
D3DXVECTOR4 GetPlacementTop(const SPlacement& placement);
D3DXVECTOR4 GetPlacementMiddle(const SPlacement& placement);
// 0.825 x height above; on land fields not more than 400.
D3DXVECTOR4 GetPlacementPopup(const SPlacement& placement);
// What the anchors read of a character's figure or ship. The layer that
// owns the models registers its answer while it lives; without one every
// character is anchored as one without a model.
struct SCharaAnchorFigure {
    // The figure's scale value.
    float scale = 0.0f;
    // The world translations of skeleton frames 1 and 9; hasFrames is false
    // while the figure has none.
    bool hasFrames = false;
    D3DXVECTOR4 frame1{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 frame9{0.0f, 0.0f, 0.0f, 1.0f};
};
class ICharaAnchorModels {
public:
    // At sea: the lowest and highest y of the bounding box of the
    // character's ship model (the own character without one: the scene's
    // own ship); FALSE without a model.
    virtual BOOL GetShipHeights(const CCoreCharacter& character, float* minY, float* maxY) = 0;
    // On land: the character's figure (the own character without one: the
    // scene's own figure); FALSE without a figure.
    virtual BOOL GetFigure(const CCoreCharacter& character, SCharaAnchorFigure* figure) = 0;

protected:
    ~ICharaAnchorModels() = default;
};
using CCharaAnchorModelsRegistration = CCurrentRegistration<ICharaAnchorModels>;
D3DXVECTOR4 GetCharacterHeadAnchor(const CCoreCharacter& character);
D3DXVECTOR4 GetCharacterCentreAnchor(const CCoreCharacter& character);
D3DXVECTOR4 GetCharacterPopupAnchor(const CCoreCharacter& character);
inline D3DXVECTOR4 GetObjectHeadAnchor(const SPlacement& placement) { return GetPlacementTop(placement); }
inline D3DXVECTOR4 GetObjectCentreAnchor(const SPlacement& placement) { return GetPlacementMiddle(placement); }
inline D3DXVECTOR4 GetObjectPopupAnchor(const SPlacement& placement) { return GetPlacementPopup(placement); }

// ---- Sounds --------------------------------------------------------------------
// GetAffairSoundId, GetItemFlowSoundId and IsMessageVariantItem are the
// affairs' (game/affairs/affairrecipes.h), which the notices below share.

// ---- Other ---------------------------------------------------------------------
// Bytes of the text in UTF-8; -1 for null.
int GetUtf8Length(const WCHAR* text);
