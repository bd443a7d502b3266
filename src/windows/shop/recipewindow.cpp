/*
 * Lists the recipes of one book and runs the bench for the chosen one, staying hidden while the
 * bench is shown. Choosing a recipe creates the bench, then sends a request; the answer fills
 * m_data, and the bench is given a pointer to that same object. Later answers are written into
 * m_data first and only then reported to the bench, so it reads current counts. Window commands
 * from the bench lead back to the list or cancel the running command.
 */
#include "windows/shop/recipewindow.h"

#include <any>

#include "data/gamecore.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandrun.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/skilltips.h"
#include "net/protocol/rysocket.h"
#include "settings/options.h"
#include "ui/titlewindow.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CListRecipeChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CSelectRecipeWindow, CCommandBaseWindow)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kCaption = 0xFF000000;
constexpr int kListTitleImage = 77, kListTitleText = 4601;
constexpr int kProduceTitleImage = 78, kProduceTitleText = 4602;

// Accepts a record stored as a pointer, as a const pointer or by value. In the by-value case the
// result points into the answer itself, so it must not be kept longer than the answer. A missing
// index or a record of another type gives null.
template <class T>
const T* RecordOf(const SCommandWindowAnswer& answer, std::size_t index)
{
    if (index >= answer.records.size()) return nullptr;
    const std::any& record = answer.records[index];
    if (auto* const* p = std::any_cast<T*>(&record)) return *p;
    if (auto* const* p = std::any_cast<const T*>(&record)) return *p;
    return std::any_cast<T>(&record);
}

}  // namespace

// ---- Recipe list ----------------------------------------------------------------------------------

CListRecipeItem::CListRecipeItem(const CGameCore* core, const CRecipeElement* recipe, LONG bookId)
    : m_pCore(core), m_pRecipe(recipe), m_nBookId(bookId)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {52, 0, 0}, {52, 20, 0}, {80, 26, 0}, {84, 26, 0}};
    SetPrims(kParts, 5);
    // The rank follows the skill name.
    const CString skill = core ? core->GetSkillName(recipe->GetFirstOrder()) : CString();
    // The rank starts 4 pixels after the skill name, which begins at 80: a name 30 wide moves it
    // from 84 to 114. Without a core the name is empty and the rank stays at 84.
    GetPrim(4).x += MeasureTextWidth(skill.GetString());
}

void CListRecipeItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const CRecipeElement& recipe = *m_pRecipe;
    SStillKey key;
    // If no key can be made for the book's picture, the row is still built, just without it.
    if (MakeItemStillKey(DWORD(m_nBookId), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, windraw::PartAt(*this, 0), 12, kWhite);
    const CString name = m_pCore ? m_pCore->GetRecipeName(recipe.GetRecipeId()) : CString();
    GetPrim(1).primitive = list->AddTextAt(name.GetString(), windraw::PartAt(*this, 1), 12, kWhite, -1);
    GetPrim(2).primitive = list->AddStillAt(0, 0, recipe.GetFirstOrder(), windraw::PartAt(*this, 2), 12, kWhite);
    const CString skill = m_pCore ? m_pCore->GetSkillName(recipe.GetFirstOrder()) : CString();
    GetPrim(3).primitive = list->AddTextAt(skill.GetString(), windraw::PartAt(*this, 3), 12, kWhite, -1);
    GetPrim(4).primitive = list->AddTextAt(windraw::FormatNumber("%d", recipe.GetSecondOrder()).GetString(),
                                           windraw::PartAt(*this, 4), 12, kWhite, -1);
}

CListRecipeChild::~CListRecipeChild() { EndFromDestructor(); }

// Each row keeps a pointer into m_recipes, so the old rows go before the array is replaced, and
// the array must not change while rows exist. Rows are built from the member copy, not from the
// caller's array, which may therefore be short-lived.
void CListRecipeChild::SetRecipes(const CGameCore* core, const CRecipeArray& recipes, LONG bookId)
{
    const CFill fill(*this);
    RemoveAllItems();
    m_recipes = recipes;
    for (INT_PTR i = 0; i < m_recipes.GetSize(); ++i) {
        auto* row = new CListRecipeItem(core, &m_recipes.GetAt(i), bookId);
        row->SetUserData(DWORD(i));
        AddItem(row, 244);
    }
}

void CListRecipeChild::OnHoverItem(CSelectListItem* row)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    RECT screen;
    if (!row || !row->GetScreenRect(&screen)) {
        tips.CloseForOwner(GetTipOwnerSlot());
        return;
    }
    SRecipeTipData data;
    data.recipeId = static_cast<CListRecipeItem*>(row)->GetRecipe().GetRecipeId();
    tips.OpenDetailInfo(DETAIL_INFO_RECIPE_EXP, screen, data, GetTipOwnerSlot());
}

// ---- Window ---------------------------------------------------------------------------------------

CSelectRecipeWindow::CSelectRecipeWindow(const CGameCore* core, CRySocket* socket, const CRecipeManager* recipes,
                                         LONG bookId)
    : m_pCore(core), m_pSocket(socket), m_pRecipes(recipes), m_nBookId(bookId), m_produce(core, socket)
{
    m_data.SetBookId(bookId);
}

CSelectRecipeWindow::~CSelectRecipeWindow()
{
    // The bench was created with this window as its owner, so it is taken down first, while the
    // owner is still whole.
    if (m_produce.HasParentOrChild()) m_produce.Destroy();
    EndFromDestructor();
}

BOOL CSelectRecipeWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, 312, 374};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, WINDOW_ID, parent);
}

void CSelectRecipeWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    m_recipes.RemoveAll();
    // With no manager or an unknown book the list stays empty, and the produce button is disabled
    // at the end.
    if (const CRecipeArray* book = m_pRecipes ? m_pRecipes->Find(UINT(m_nBookId)) : nullptr) m_recipes = *book;
    static const SCommandButtonPair kButtons[] = {{1, ID_PRODUCE}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 292, 328}, 0x10060, ID_LIST, this)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.SetRecipes(m_pCore, m_recipes, m_nBookId);
        m_list.SetFocus();
        m_list.SetCurSel(0);
    }
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddIndexBack(16, 16, 276, 20, 1, kWhite);
        const CString name = m_pCore ? m_pCore->GetBaseItemName(m_nBookId) : CString();
        const int width = MeasureTextWidth(name.GetString());
        // Centres the book's name in the 276 wide bar that starts at 16: a name 100 wide is drawn
        // at 16 + 88 = 104.
        list->AddText(name.GetString(), 16 + (276 - width) / 2, 18, 1, kCaption, -1);
    }
    if (CDxWindow* produce = GetDlgItem(ID_PRODUCE)) produce->EnableWindow(m_recipes.GetSize() > 0 ? 1 : 0);
}

void CSelectRecipeWindow::ProduceSelected()
{
    if (!m_list.HasParentOrChild()) return;
    GetDetailInfoManager().Close();
    const int index = m_list.GetCurSel();
    // As unsigned, a negative index becomes a huge number, so this one comparison rejects both "no
    // selection" and an index past the end.
    if (unsigned(index) < unsigned(m_recipes.GetSize())) StartProduce(index);
}

void CSelectRecipeWindow::StartProduce(int index)
{
    // A bench left from an earlier choice is removed first, as the one member object is used again
    // for each recipe.
    if (m_produce.HasParentOrChild()) m_produce.Destroy();
    const CRecipeElement& recipe = m_recipes.GetAt(index);
    if (m_produce.Create(recipe, this)) m_produce.ShowWindow(SHOW_ACTIVATE);
    // Remembered because OnRecipeData needs it to mark the recipe again once the answer has
    // replaced m_data.
    m_nCurrentRecipe = recipe.GetRecipeId();
    m_data.SetRecipeFlag(UINT(m_nCurrentRecipe));
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    const int serial = m_pSocket ? m_pSocket->SendRecipeRequest(own ? DWORD(own->GetId()) : 0, m_nCurrentRecipe) : -1;
    BeginRequest(serial);
    ShowTitleWindow(kProduceTitleImage, kProduceTitleText, 0);
    // Hidden rather than destroyed, so BackToList can show the same list again.
    ShowWindow(SHOW_HIDE);
}

void CSelectRecipeWindow::BackToList()
{
    if (m_produce.HasParentOrChild()) m_produce.Destroy();
    ShowTitleWindow(kListTitleImage, kListTitleText, 0);
    ShowWindow(SHOW_ACTIVATE);
    m_nCurrentRecipe = 0;
}

int CSelectRecipeWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandRun().CancelCommand();
    return 1;
}

void CSelectRecipeWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER) ProduceSelected();
        return;
    case ID_PRODUCE:
        if (code == 0) ProduceSelected();
        return;
    case ID_CANCEL:
        if (code == 0) CommandRun().CancelCommand();
        return;
    case CProduceWindow::WINDOW_ID:
        // The bench reports under its own window id; code 0 returns to the list and code 1 ends
        // the whole command.
        if (code == CProduceWindow::CODE_BACK) BackToList();
        if (code == CProduceWindow::CODE_END) CommandRun().CancelCommand();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

BOOL CSelectRecipeWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const std::string operation = answer.operation;
    if (operation == "DeliverRecipeValues") {
        const CRecipeData* data = RecordOf<CRecipeData>(answer, 0);
        // The second value tells whether item details will follow; if it is absent, none are
        // expected.
        const BOOL follow = answer.values.size() > 1 && answer.values[1] != 0;
        if (!data) return answer.result == 1;
        return OnRecipeData(*data, follow, answer.serial, answer.result) ? TRUE : FALSE;
    }
    if (operation == "DeliverRecipe") {
        const CRecipeItemArray* items = RecordOf<CRecipeItemArray>(answer, 0);
        return items && OnItemDetails(*items) ? TRUE : FALSE;
    }
    if (operation == "DeliverRecipeList") {
        const CRecipeResultItem* result = RecordOf<CRecipeResultItem>(answer, 0);
        return result && OnProduceResult(*result, answer.serial) ? TRUE : FALSE;
    }
    return TRUE;
}

int CSelectRecipeWindow::OnRecipeData(const CRecipeData& data, BOOL detailsFollow, int serial, int result)
{
    // While a request is pending, an answer with another serial is dropped but counts as handled,
    // so data for an earlier choice cannot replace what is awaited.
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1) return 0;
    CRecipeData taken = data;
    // The book and the sources are set from this window, whatever the answer carried.
    taken.SetBookId(m_nBookId);
    taken.SetSources(m_pRecipes, m_pCore ? m_pCore->GetMyCharacter() : nullptr);
    // The requested recipes are the window's own.
    const LONG current = m_nCurrentRecipe;
    // Assigned in place, so the address the bench holds stays the same.
    m_data = taken;
    if (current) m_data.SetRecipeFlag(UINT(current));
    if (m_produce.HasParentOrChild()) m_produce.SetData(&m_data, detailsFollow);
    EndRequest(TRUE);
    return 1;
}

int CSelectRecipeWindow::OnItemDetails(const CRecipeItemArray& items)
{
    if (items.GetSize() == 0) return 0;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const CRecipeItem& answered = items.GetAt(i);
        // Entries are matched by key and overwritten whole. An empty answer or a key that is not
        // held returns 0.
        CRecipeItem* entry = m_data.FindMaterial(answered.GetKey());
        if (!entry) return 0;
        *entry = answered;
    }
    if (m_produce.HasParentOrChild()) m_produce.ClearWaiting();
    return 1;
}

int CSelectRecipeWindow::OnProduceResult(const CRecipeResultItem& result, int serial)
{
    const CRecipeItem& product = result.m_item;
    // An item id of 0 means no product was gained; the materials and figures below are still taken
    // over.
    if (product.GetItemId() != 0) {
        CRecipeItemArray& list = m_data.GetMaterialArray(product.GetItemId());
        if (CRecipeItem* same = list.FindByKey(product.GetKey())) {
            // The product's count is an amount gained: 5 held and 2 made give 7. A key not yet
            // held is added as a new entry.
            same->SetCount(WORD(same->GetCount() + product.GetCount()));
        } else {
            CRecipeItem copy = product;
            list.Add(copy);
        }
    }
    // A material's count, unlike the product's, is what remains: an answer of 3 sets the entry to
    // 3, and 0 removes it. The first of the two lists that holds the key is the one changed.
    for (INT_PTR i = 0; i < result.m_materials.GetSize(); ++i) {
        const CRecipeItem& used = result.m_materials.GetAt(i);
        CRecipeItemArray* lists[] = {&m_data.GetMaterials(), &m_data.GetKind16Materials()};
        bool found = false;
        for (CRecipeItemArray* list : lists) {
            CRecipeItem* entry = list->FindByKey(used.GetKey());
            if (!entry) continue;
            found = true;
            if (used.GetCount() != 0)
                entry->SetCount(used.GetCount());
            else
                list->RemoveByKey(used.GetKey());
            break;
        }
        if (!found) return 0;
    }
    // Figures A, B, C, D and flag F.
    m_data.SetValue(0, result.m_byValue1);
    // Value 4 is not set here and keeps what m_data already holds.
    m_data.SetValue(1, result.m_byValue2);
    m_data.SetValue(2, result.m_wValue3);
    m_data.SetValue(3, result.m_wValue4);
    m_data.SetValue(5, result.m_byValue6);
    // Told last, since the bench reads m_data where it is kept and must find the new counts and
    // figures there.
    if (m_produce.HasParentOrChild()) m_produce.OnProduceResult(product, serial, result.m_byValue8);
    return 1;
}
