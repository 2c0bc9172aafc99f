/*
 * Finds sound banks that suit the host's sample rate, fills the bank and instrument lists from
 * them, and may ask the user when no bank is found or only one of another rate. EnumBanks searches
 * and filters, then FinalizeEnumBanks fills the lists; if the no-bank dialog is shown, EnumBanks
 * returns early and OnEnumBanks completes the work when the answer arrives. FilterBanks can record
 * an offer through NoteFallback, which ShowPendingOffer presents only after the lists are filled.
 * Answers reach the discovery through a shared Link that Shutdown clears, so late ones do nothing.
 */
#include "sampler/BankDiscovery.h"

#include "base/Delegate.h"
#include "base/IniFile.h"
#include "base/Module.h"
#include "sampler/BankFileName.h"

#include <utility>
#include <vector>

namespace Zorvanta {

// What a dialog answer reaches: the discovery while it lives, nothing afterwards. The
// editor may keep an answer past the sampler's end.
class BankDiscovery::Link : public Object {
public:
    explicit Link(BankDiscovery* owner)
        : owner(owner)
    {
    }
    // Not an owning pointer; null once Shutdown has run, so it is tested before each use.
    BankDiscovery* owner;
};

class BankDiscovery::NoBankAnswer : public Delegate1<int>, public Object {
public:
    NoBankAnswer(Link* link, bool hasCreate)
        : m_link(link)
        , m_hasCreate(hasCreate)
    {
    }
    // References taken through the delegate interface land in Object's count.
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(int choice) override
    {
        if (BankDiscovery* owner = m_link->owner)
            owner->OnEnumBanks(choice, m_hasCreate);
    }

private:
    Ref<Link> m_link;
    // Whether the dialog had a "Create Bank" button, kept because the meaning of choice 2 depends
    // on it.
    bool m_hasCreate;
};

class BankDiscovery::OfferAnswer : public Delegate1<int>, public Object {
public:
    OfferAnswer(Link* link, const String& key)
        : m_link(link)
        , m_key(key)
    {
    }
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    void operator()(int choice) override
    {
        if (BankDiscovery* owner = m_link->owner)
            owner->OnDifferentBank(choice, m_key);
    }

private:
    Ref<Link> m_link;
    String m_key;
};

namespace {

// The installed 44100 Hz bank the bank manager resamples is always the main bank's.
constexpr const char* kBaseBankTag = "Kavel4";

// The values follow the order of the buttons. In the dialog without "Create Bank", choice 2 is
// "Cancel", so kCreateBank counts only together with hasCreate.
enum NoBankChoice { kLocateBank = 1, kCreateBank = 2 };
enum OfferChoice { kCreateOptimized = 1, kUseOther = 2, kAlwaysUseOther = 3 };

struct PoolEntry {
    std::unique_ptr<LinkedString> path;
    BankFileName name;
};

} // namespace

BankDiscovery::BankDiscovery(Host& host, FifoList<BankItem>& banks, FifoList<BankItem>& instruments,
    const char* bankTag, const char* samplerFolder)
    : m_host(host)
    , m_banks(banks)
    , m_instruments(instruments)
    , m_bankTag(bankTag ? bankTag : "")
    , m_folder(samplerFolder ? samplerFolder : "")
    , m_link(new Link(this))
{
}

BankDiscovery::~BankDiscovery()
{
    Shutdown();
}

void BankDiscovery::Shutdown()
{
    m_link->owner = nullptr;
    m_runner.Cancel();
}

int BankDiscovery::HostRate()
{
    return static_cast<int>(m_host.GetDiscoveryRate());
}

double BankDiscovery::HostKiloHertz()
{
    return static_cast<double>(m_host.GetDiscoveryRate()) / 1000.0;
}

// True when both the base bank and the bank manager can be located; the paths themselves are not
// kept.
bool BankDiscovery::ManagerAvailable()
{
    String bank;
    String manager;
    return HX_GetZvsPath(kBaseBankTag, bank) && HX_GetBankManagerPath(manager);
}

void BankDiscovery::EnumBanks()
{
    m_banks.DeleteItems();
    m_instruments.DeleteItems();
    m_offer = Offer();

    PathList candidates;
    SearchForBanks(candidates);
    if (candidates.IsEmpty()) {
        if (!m_ui) {
            // With no editor there is nobody to ask, so the enumeration goes on and finishes with
            // empty lists.
            m_dialogPending = true;
        } else {
            const String product = Module::GetName();
            const double kHz = HostKiloHertz();
            String message;
            message.Format("Could not locate the %s sound bank (%g kHz). What would you like to do?",
                product.c_str(), kHz);
            const bool hasCreate = ManagerAvailable();
            Ref<NoBankAnswer> answer(new NoBankAnswer(m_link, hasCreate));
            const bool shown = hasCreate
                ? m_ui->ShowWithButtons(message, product, answer, "Locate Bank", "Create Bank", "Cancel", "")
                : m_ui->ShowWithButtons(message, product, answer, "Locate Bank", "Cancel", "");
            if (shown)
                return; // OnEnumBanks finishes this enumeration.
            // The editor already shows a dialog: ask in the simpler, modal way.
            message.Format("Would you like to locate the %s sound bank (%g kHz)?", product.c_str(), kHz);
            if (m_ui->ShowYesNo(message, product)) {
                String prompt;
                prompt.Format("Locate the %s sound bank (%g kHz)", product.c_str(), kHz);
                LocateBank(candidates, prompt, "zvn");
            }
        }
    }
    FinalizeEnumBanks(candidates);
    ShowPendingOffer();
}

void BankDiscovery::SearchForBanks(PathList& candidates)
{
    std::unique_ptr<PathList> folders = CreateBankPaths(m_folder);
    SearchForBanksInFolders(candidates, *folders);
    folders.reset();
    FilterBanks(candidates);
}

// Replaces candidates with at most one path for each base name, namely the file whose rate comes
// first in the host rate's row. If the row for 48000 listed 48000 and then 44100, a base with only
// a 44100 file would give that file and call NoteFallback(44100, 48000). Among files of equal base
// and rate the one found first wins.
void BankDiscovery::FilterBanks(PathList& candidates)
{
    std::vector<PoolEntry> pool;
    std::vector<String> bases;
    while (LinkedString* candidate = candidates.Pop()) {
        PoolEntry entry {std::unique_ptr<LinkedString>(candidate), {}};
        // Skipping here also frees the path, which the entry already owns.
        if (!ParseBankFileName(candidate->text, &entry.name) || !BaseHasBankTag(entry.name.base, m_bankTag))
            continue;
        bool known = false;
        for (const String& base : bases)
            known = known || base == entry.name.base;
        // Bases keep the order in which they were first seen, and the chosen paths are pushed in
        // that order.
        if (!known)
            bases.push_back(entry.name.base);
        pool.push_back(std::move(entry));
    }

    const int rate = HostRate();
    const RateChoice* row = FindRateChoice(rate);
    // candidates was emptied above, so a host rate without a row selects no bank at all.
    if (!row)
        return;
    for (const String& base : bases) {
        bool found = false;
        for (int r : row->rates) {
            for (PoolEntry& entry : pool) {
                if (entry.path && entry.name.rate == static_cast<uint32_t>(r) && entry.name.base == base) {
                    candidates.Push(entry.path.release());
                    found = true;
                    break;
                }
            }
            if (found) {
                if (r != rate)
                    NoteFallback(r, rate);
                break;
            }
        }
    }
}

void BankDiscovery::NoteFallback(int bankRate, int hostRate)
{
    if (m_offer.wanted)
        return; // one offer per enumeration
    const String key = BankUseKey(bankRate, hostRate);
    // Nonzero once the user chose "Always use" for this pair of rates; OnDifferentBank writes it.
    if (Module::GetProfileInt("", key, 0) != 0)
        return;
    if (!ManagerAvailable())
        return;
    m_bankUseKey = key;
    if (!m_ui) {
        m_dialogPending = true;
        return;
    }
    m_offer.wanted = true;
    m_offer.bankRate = bankRate;
    m_offer.hostRate = hostRate;
    m_offer.key = key;
}

void BankDiscovery::ShowPendingOffer()
{
    // Taken out of m_offer before the dialog is shown, so one offer cannot be presented twice.
    Offer offer = std::exchange(m_offer, Offer());
    if (!offer.wanted || !m_ui)
        return;
    const String product = Module::GetName();
    // Dividing by 1000.0 keeps the fraction that %g prints: 44100 shows as 44.1 and 48000 as 48.
    const double bankKHz = offer.bankRate / 1000.0;
    const double hostKHz = offer.hostRate / 1000.0;
    String message;
    message.Format("You may create %s sound bank optimized for %g kHz. Alternatively you can\n"
                   "use default %g kHz bank for %g kHz projects. What would you like to do?",
        product.c_str(), hostKHz, bankKHz, hostKHz);
    String use;
    use.Format("Use %g bank", bankKHz);
    String always;
    always.Format("Always use %g bank", bankKHz);
    // The answer carries its own key, since offer is gone when this function returns and the
    // choice may come later.
    Ref<OfferAnswer> answer(new OfferAnswer(m_link, offer.key));
    m_ui->ShowWithButtons(message, product, answer, "Create Optimized Bank", use.c_str(), always.c_str(), "");
}

void BankDiscovery::FinalizeEnumBanks(PathList& candidates)
{
    // No storage for an empty list: a search that found nothing opens nothing.
    std::unique_ptr<BankCatalog> catalog = candidates.IsEmpty() ? nullptr : m_host.CreateBankCatalog();
    FillBankLists(candidates, catalog.get(), m_banks, m_instruments);
    // The catalog is destroyed before the host reselects its instrument, so the last bank is no
    // longer held open by it.
    catalog.reset();
    m_host.ReselectCurrentInstrument();
}

// Asks for a file until one passes the filter, its folder holds a bank that does, or the user
// cancels. A folder that led to a bank is then stored in the bank ini file.
void BankDiscovery::LocateBank(PathList& candidates, const char* prompt, const char* extension)
{
    if (!m_ui)
        return;
    const String product = Module::GetName();
    const String title = product + " Sound Bank";
    String folder;
    for (;;) {
        String path;
        if (!m_ui->GetFile(prompt, title, extension, path))
            break;
        const int slash = path.ReverseFind('/');
        // "/a/b/x.zvn" gives "/a/b".
        if (slash >= 0)
            folder = path.Left(slash);
        candidates.Push(new LinkedString(path));
        FilterBanks(candidates);
        if (!candidates.IsEmpty())
            break;
        // The picked file was rejected and candidates is empty again, so the other files of its
        // folder get a chance.
        SearchForBanksInDirectory(candidates, folder);
        FilterBanks(candidates);
        if (!candidates.IsEmpty())
            break;
        // Forgets the rejected folder; otherwise cancelling the next file dialog would still store
        // it below.
        folder.Empty();
        m_ui->ShowOk("This file is not valid sound bank.", product);
    }
    if (folder.IsEmpty())
        return;
    const String userFolder
        = Module::GetPathCreateSubfolder(Module::kUserCommonData, Module::GetAppSubfolderAnyVersion());
    if (userFolder.IsEmpty())
        return;
    const String iniPath = userFolder + kBankIniName;
    IniFile ini;
    // An existing file is opened for update first; "w+" is tried only when that fails, to create
    // one.
    if (ini.Open(iniPath, "r+") || ini.Open(iniPath, "w+")) {
        ini.SetItem(kBankPathsSection, folder);
        ini.Close();
    }
}

void BankDiscovery::OnEnumBanks(int choice, bool hasCreate)
{
    PathList candidates;
    // Cleared so that only a fallback noted while locating a bank now can lead to an offer below.
    m_offer = Offer();
    if (choice == kLocateBank) {
        const String product = Module::GetName();
        String prompt;
        prompt.Format("%s sound bank - %g kHz", product.c_str(), HostKiloHertz());
        LocateBank(candidates, prompt, "zvn");
    } else if (choice == kCreateBank && hasCreate) {
        StartBankManager();
    }
    // Runs for every choice, cancel included: with no candidates the lists stay as they are and
    // the instrument is still reselected.
    FinalizeEnumBanks(candidates);
    ShowPendingOffer();
}

void BankDiscovery::OnDifferentBank(int choice, const String& key)
{
    if (choice == kCreateOptimized)
        StartBankManager();
    else if (choice == kAlwaysUseOther && !key.IsEmpty())
        Module::WriteProfileInt("", key, 1);
    // The other bank was listed before the offer appeared, so there is nothing to add and only the
    // reselection takes effect.
    PathList none;
    FinalizeEnumBanks(none);
}

void BankDiscovery::StartBankManager()
{
    // The callback captures the host rather than this, so it does not touch the discovery when the
    // run ends.
    Host* host = &m_host;
    m_runner.run_storage_manager(HostRate(), kBaseBankTag, [host](int status) {
        // A failed or cancelled run leaves everything as it was.
        if (status == 0)
            host->BankManagerFinished();
    });
}

} // namespace Zorvanta
