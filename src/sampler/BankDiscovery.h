#pragma once
// Bank discovery: which installed bank files the sampler plays at the current sample
// rate, and what it asks the user when it has none or only one made for another rate.
//
// One enumeration (EnumBanks): the bank lists are emptied; every bank folder is listed
// (BankFolders.h); of every bank (base name) one file is kept, the one whose rate suits
// the host's rate best (BankFileName.h: the rate table); the kept files are opened
// through a BankCatalog and their bank records and presets fill the bank list and the
// instrument list; then the owner selects its current instrument again.
//
// Dialogs go through the editor's IGuitar::UIDelegate:
// - no bank at all: "Locate Bank", "Create Bank" (only when the bank manager and the
//   44100 Hz bank exist) or "Cancel"; the enumeration finishes when the user answers;
// - a bank found only at another rate: at most one offer per enumeration to have the bank
//   manager make the bank for the host's rate, to use the other bank, or to always use
//   it at this rate (remembered under the offer's own "BankUse_<bank>_on_<host>" key);
// - without a UI delegate the dialog is not shown: the dialog-pending flag asks the
//   owner to enumerate again once the editor is there.
// "Create" starts the bank manager on a worker (BankManager.h); when it exits with
// success the owner is told, and searches the banks again on its user-interface thread.
//
// Dialog answers that arrive after the discovery is gone are ignored.
//
// Thread roles: [control] (the user-interface thread) unless marked otherwise. The
// owner's Host is called on that thread, except BankManagerFinished.

#include "base/FifoList.h"
#include "base/LinkedString.h"
#include "base/Object.h"
#include "base/String.h"
#include "sampler/BankCatalog.h"
#include "sampler/BankFolders.h"
#include "sampler/BankItem.h"
#include "sampler/BankManager.h"
#include "sampler/IGuitar.h"

#include <memory>

namespace Zorvanta {

class BankDiscovery {
public:
    // What discovery needs of the sampler that owns it.
    class Host {
    public:
        // The current sample rate in hertz.
        virtual float GetDiscoveryRate() = 0;
        // A catalog over a new storage of the bank database, or null when there is none.
        virtual std::unique_ptr<BankCatalog> CreateBankCatalog() = 0;
        // The lists are complete: select the current instrument again.
        virtual void ReselectCurrentInstrument() = 0;
        // [worker] The bank manager has exited with success. Runs on the bank manager's
        // worker thread: hand the new search of the banks (ForceEnumInstruments) to the
        // user-interface thread.
        virtual void BankManagerFinished() = 0;

    protected:
        ~Host() = default;
    };

    // The lists stay the owner's and must outlive the discovery.
    BankDiscovery(Host& host, FifoList<BankItem>& banks, FifoList<BankItem>& instruments, const char* bankTag,
        const char* samplerFolder);
    // Shutdown().
    ~BankDiscovery();
    BankDiscovery(const BankDiscovery&) = delete;
    BankDiscovery& operator=(const BankDiscovery&) = delete;

    // The editor's dialog service; not owned, null removes it.
    void SetUIDelegate(IGuitar::UIDelegate* delegate) { m_ui = delegate; }
    IGuitar::UIDelegate* GetUIDelegate() const { return m_ui; }
    // Set when a dialog was wanted while no UI delegate was set.
    bool IsDialogPending() const { return m_dialogPending; }
    void ClearDialogPending() { m_dialogPending = false; }
    // The key of the last bank offered at another rate; empty before the first offer.
    const String& GetBankUseKey() const { return m_bankUseKey; }

    // One whole enumeration (above).
    void EnumBanks();

    // The steps of an enumeration.
    // Appends the bank files of every bank folder, then keeps one per bank (FilterBanks).
    void SearchForBanks(PathList& candidates);
    // Keeps of the candidates one file per base name of the bank tag, the one for the
    // best rate of the host's rate; notes an offer when that is another rate.
    void FilterBanks(PathList& candidates);
    // Opens the candidates (emptying the list), appends their entries to the lists, and
    // has the owner select its current instrument again.
    void FinalizeEnumBanks(PathList& candidates);
    // The file chooser, again until the user picks a usable bank or cancels; the folder
    // of a usable pick is added to "AdditionalBankPaths" of the user's "zvsmple.ini".
    void LocateBank(PathList& candidates, const char* prompt, const char* extension);

    // Answers of the dialogs: the 1-based button. hasCreate says whether the no-bank
    // dialog offered "Create Bank"; key is the offer's own bank-use key.
    void OnEnumBanks(int choice, bool hasCreate);
    void OnDifferentBank(int choice, const String& key);

    // [any] True while a bank manager started here runs.
    bool IsBankManagerRunning() const { return m_runner.IsRunning(); }
    // Stops waiting for a bank manager: no BankManagerFinished after this returns. The
    // owner calls it first thing in its destructor.
    void Shutdown();

private:
    class Link;
    class NoBankAnswer;
    class OfferAnswer;

    struct Offer {
        bool wanted = false;
        int bankRate = 0;
        int hostRate = 0;
        String key;
    };

    int HostRate();
    double HostKiloHertz();
    static bool ManagerAvailable();
    void NoteFallback(int bankRate, int hostRate);
    void ShowPendingOffer();
    void StartBankManager();

    Host& m_host;
    FifoList<BankItem>& m_banks;
    FifoList<BankItem>& m_instruments;
    String m_bankTag;
    String m_folder;
    String m_bankUseKey;
    IGuitar::UIDelegate* m_ui = nullptr;
    bool m_dialogPending = false;
    Offer m_offer;
    Ref<Link> m_link;
    BankManagerRunner m_runner;
};

} // namespace Zorvanta
