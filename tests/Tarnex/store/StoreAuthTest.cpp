// The store's tickets and auth sessions, rich presence and the join password's proof.
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Hex(const std::vector<uint8_t>& bytes)
{
    // Each byte gives two digits, high half first, so 0xba becomes "ba" and a leading zero is
    // kept. The digests below can thus be compared as plain text.
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
        out += std::string{kHex[b >> 4], kHex[b & 15]};
    return out;
}

// Every test starts on a fresh offline backend with Ann logged on and Bo known but not current.
// Responses pile up in answers in the order the pump delivers them, so a test must call
// RunCallbacks before looking at them.
class StoreAuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Store::Shutdown();
        auto backend = std::make_unique<Store::OfflineStoreBackend>("");
        // Both ids are read before the backend is moved into Init, because the local pointer is
        // null afterwards.
        m_ann = backend->GetLoggedOnUser();
        m_bo = backend->CreateUser("Bo");
        Store::Init(std::move(backend));
        // The lambda captures this, so it may run only while the fixture is alive.
        m_handle = Store::RegisterCallback<Store::ValidateAuthTicketResponse>(
            [this](const Store::ValidateAuthTicketResponse& a) { answers.push_back(a.response); });
    }
    void TearDown() override { Store::Shutdown(); }
    // A ticket of the current user.
    std::vector<uint8_t> Ticket(Store::AuthTicket& handle)
    {
        std::array<uint8_t, Store::kMaxTicketSize> buffer{};
        uint32_t size = 0;
        handle = Store::GetAuthSessionTicket(buffer.data(), static_cast<uint32_t>(buffer.size()), size);
        // The buffer has the maximum ticket size; cutting it to the reported size matters because
        // Begin passes the vector's length on as the ticket's length.
        return std::vector<uint8_t>(buffer.begin(), buffer.begin() + size);
    }
    int32_t Begin(const std::vector<uint8_t>& ticket, Store::UserId user)
    {
        // The user is the one the ticket is claimed for, which need not be its owner. The return
        // value is just the immediate verdict; the later one arrives in answers.
        return Store::GameServer::BeginAuthSession(ticket.data(), static_cast<uint32_t>(ticket.size()), user);
    }

    Store::UserId m_ann = 0;
    Store::UserId m_bo = 0;
    Store::CallbackHandle m_handle = 0;
    std::vector<int32_t> answers;
};
} // namespace

TEST(StoreAuthDigestTest, Sha256AndTheProofMatchTheirReferences)
{
    const std::string abc = "abc";
    EXPECT_EQ(Hex(Store::Sha256(reinterpret_cast<const uint8_t*>(abc.data()), abc.size())),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::array<uint8_t, 16> nonce{};
    for (size_t i = 0; i < nonce.size(); ++i)
        nonce[i] = static_cast<uint8_t>(i);
    // HMAC-SHA256 keyed by SHA-256("hunter2") over the nonce and the user id, as Python's hmac
    // module computes it.
    EXPECT_EQ(Store::PasswordProof("hunter2", nonce.data(), nonce.size(), 0x0110000100000001ull),
              "339003bf4854344365d81b0f96c36bc20545e67d4c339bb8c26cf8b577e05446");
    // A null nonce is accepted when its length is 0 and still yields a proof.
    EXPECT_EQ(Store::PasswordProof("", nullptr, 0, 0x0110000100000001ull),
              "488ef624d55842f10579563754732bd02014849005f792320aaaffbdcb0f2d15");
    // Another user or nonce gives another proof.
    EXPECT_NE(Store::PasswordProof("hunter2", nonce.data(), nonce.size(), 2),
              Store::PasswordProof("hunter2", nonce.data(), nonce.size(), 1));
    // The three cases are equal text, a difference in the last character, and a matching prefix of
    // another length, which must not count as equal.
    EXPECT_TRUE(Store::ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(Store::ConstantTimeEquals("abc", "abd"));
    EXPECT_FALSE(Store::ConstantTimeEquals("abc", "ab"));
}

TEST_F(StoreAuthTest, ATicketIsGoodOnceForItsUserWhileNotCancelled)
{
    Store::AuthTicket first = 0;
    const std::vector<uint8_t> ticket = Ticket(first);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(ticket.size(), Store::kTicketSize);
    Store::AuthTicket second = 0;
    // Two tickets issued in a row to the same user differ, and both stay outstanding until they
    // are cancelled.
    const std::vector<uint8_t> other = Ticket(second);
    EXPECT_NE(ticket, other);
    EXPECT_EQ(Store::OutstandingTickets(), 2u);

    EXPECT_EQ(Begin(ticket, m_ann), Store::kBeginAuthOk);
    EXPECT_TRUE(Store::GameServer::HasAuthSession(m_ann));
    // Ann's session is still open, so this ticket is turned down at once. The attempt does not use
    // it up: its later answer is Canceled, not AlreadyUsed.
    EXPECT_EQ(Begin(other, m_ann), Store::kBeginAuthDuplicateRequest);
    Store::GameServer::SendUserDisconnect(m_ann);
    EXPECT_FALSE(Store::GameServer::HasAuthSession(m_ann));
    // A used ticket still gets Ok from the call itself, with the refusal following through the
    // callback. No session has to be ended before the next Begin, which is not reported as a
    // duplicate.
    EXPECT_EQ(Begin(ticket, m_ann), Store::kBeginAuthOk); // used
    Store::CancelAuthTicket(second);
    EXPECT_EQ(Begin(other, m_ann), Store::kBeginAuthOk); // cancelled
    // Bytes that were not issued as a ticket, and a ticket one byte short, are refused by the
    // return value and post no answer.
    EXPECT_EQ(Begin(std::vector<uint8_t>(64, 7), m_ann), Store::kBeginAuthInvalidTicket);
    EXPECT_EQ(Begin(std::vector<uint8_t>(ticket.begin(), ticket.end() - 1), m_ann), Store::kBeginAuthInvalidTicket);
    Store::RunCallbacks();
    // Six calls to Begin give three answers: the duplicate and the two malformed tickets were
    // settled by their return values.
    EXPECT_EQ(answers, (std::vector<int32_t>{Store::kAuthResponseOk, Store::kAuthResponseAlreadyUsed,
                                             Store::kAuthResponseCanceled}));
    // Cancelling the second ticket lowered the count from 2 to 1; using the first one did not.
    EXPECT_EQ(Store::OutstandingTickets(), 1u);

    // Bo's ticket is not Ann's.
    Store::SetCurrentUser(m_bo);
    Store::AuthTicket bos = 0;
    const std::vector<uint8_t> boTicket = Ticket(bos);
    // Earlier responses are dropped so that the next comparison sees Bo's ticket alone.
    answers.clear();
    Store::GameServer::EndAuthSession(m_ann);
    // A wrong owner is not visible in the return value either; the server learns of it when the
    // callbacks run.
    EXPECT_EQ(Begin(boTicket, m_ann), Store::kBeginAuthOk);
    Store::RunCallbacks();
    EXPECT_EQ(answers, (std::vector<int32_t>{Store::kAuthResponseInvalid}));
}

TEST_F(StoreAuthTest, TheGameServerRichPresenceAndTheResetAtShutdown)
{
    EXPECT_FALSE(Store::GameServer::IsLoggedOn());
    EXPECT_TRUE(Store::GameServer::LogOn());
    // The game server has an id of its own, which the backend carries like a user of this process.
    const Store::UserId server = Store::GameServer::GetServerId();
    EXPECT_EQ(server, Store::GameServer::IdFor(m_ann));
    EXPECT_NE(server, m_ann);
    EXPECT_TRUE(Store::Backend()->IsLoggedOn(server));
    const uint8_t hello = 64;
    EXPECT_TRUE(Store::Backend()->SendP2PPacket(m_ann, server, &hello, 1, Store::kSendReliable, 0));
    uint32_t waiting = 0;
    // The packet waits at its addressee, not at its sender, although both ids live in one process.
    EXPECT_TRUE(Store::Backend()->IsP2PPacketAvailable(server, waiting, 0));
    EXPECT_FALSE(Store::Backend()->IsP2PPacketAvailable(m_ann, waiting, 0));
    Store::SetRichPresence("connect", "+connect_lobby 12");
    EXPECT_EQ(Store::GetRichPresence(m_ann, "connect"), "+connect_lobby 12");
    EXPECT_EQ(Store::GetRichPresence(m_bo, "connect"), "");
    Store::SetRichPresence("connect", "");
    EXPECT_EQ(Store::GetRichPresence(m_ann, "connect"), "");
    // Presence, a ticket and the server's logon are all left in place here, so the checks after
    // Shutdown show that it clears them.
    Store::SetRichPresence("connect", "+connect_lobby 13");
    Store::AuthTicket handle = 0;
    Ticket(handle);
    Store::Shutdown();
    EXPECT_FALSE(Store::GameServer::IsLoggedOn());
    EXPECT_EQ(Store::GetRichPresence(m_ann, "connect"), "");
    EXPECT_EQ(Store::OutstandingTickets(), 0u);
    // Without a user there is no ticket and no game server.
    uint8_t buffer[8];
    // Starting from 5 proves that the failing call writes the size back as 0 instead of leaving it
    // alone.
    uint32_t size = 5;
    EXPECT_EQ(Store::GetAuthSessionTicket(buffer, sizeof(buffer), size), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(Store::GameServer::LogOn());
}
