// Quad and triangle records: corners and texture coordinates of each constructor, moving,
// matrices and the centre.
#include "framework/engQuad.h"
#include "framework/engColoredQuad.h"
#include "framework/engColoredTriangle.h"
#include "framework/engMatrix.h"
#include "framework/engTriangle.h"

#include <gtest/gtest.h>

TEST(engQuad, ConstructorsPlaceCornersAndTexture)
{
    // The arguments are x, y, width and height, so corner 2 lands at (10 + 30, 20 + 40) = (40,
    // 60). With no image given, image is -1 and the texture coordinates stay 0.
    const engQuad plain(10, 20, 30, 40);
    EXPECT_EQ(plain.image, -1);
    EXPECT_EQ(plain.corners[2], engVertex(40, 60, 0, 0));

    const engQuad textured(10, 20, 30, 40, 3);
    // Corners run from (x, y) along the width, then the height, and back; naming an image without
    // a texture range maps the full 0 to 1 range.
    const engVertex expected[4] = {{10, 20, 0, 0}, {40, 20, 1, 0}, {40, 60, 1, 1}, {10, 60, 0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(textured.corners[i], expected[i]) << i;
    EXPECT_EQ(textured.image, 3);
    EXPECT_EQ(textured.Center(), vec2f(25, 40));

    // The last four arguments are the u, v pairs of corners 0 and 2, so corner 1 mixes them: u
    // 0.75 from the second pair, v 0.5 from the first.
    const engQuad part(0, 0, 1, 1, 4, 0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(part.corners[0], engVertex(0, 0, 0.25f, 0.5f));
    EXPECT_EQ(part.corners[1], engVertex(1, 0, 0.75f, 0.5f));
    EXPECT_EQ(part.corners[3], engVertex(0, 1, 0.25f, 1.0f));

    const engQuad fromVertices(engVertex(vec2f(1, 2)), engVertex({3, 4}, {1, 1}), {}, {});
    EXPECT_EQ(fromVertices.image, -1);
    EXPECT_EQ(fromVertices.corners[1], engVertex(3, 4, 1, 1));
    EXPECT_EQ(engQuad().image, -1);
    EXPECT_EQ(engTriangle().image, -1);
}

TEST(engQuad, MovingAndMatricesKeepTextureAndImage)
{
    engQuad quad(0, 0, 10, 20, 5);
    const engQuad moved = quad.Translated({5, -5});
    EXPECT_EQ(moved.corners[2], engVertex(15, 15, 1, 1));
    EXPECT_EQ(quad.corners[2], engVertex(10, 20, 1, 1)) << "Translated leaves the original";
    quad.Translate({5, -5});
    EXPECT_EQ(quad, moved);

    // The earlier Translate left corner 2 at (15, 15), which the rotation takes to (15, -15).
    // Positions are compared with a tolerance because rotation can round; u and v must come
    // through exactly.
    quad.ApplyMatrix(engMatrix::Rotation(90));
    EXPECT_EQ(quad.image, 5);
    // Rotation 90 maps (x, y) to (y, -x).
    EXPECT_NEAR(quad.corners[2].x, 15, 1e-4f);
    EXPECT_NEAR(quad.corners[2].y, -15, 1e-4f);
    EXPECT_EQ(quad.corners[2].u, 1);
    EXPECT_EQ(quad.corners[2].v, 1);
}

TEST(engQuad, ColouredRecordsCarryTheirColour)
{
    const engColoredQuad quad({0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {1, 2, 3, 4}, 9);
    EXPECT_EQ(quad.color, Color4i(1, 2, 3, 4));
    EXPECT_EQ(quad.image, 9);
    const engColoredQuad copy = quad;
    EXPECT_EQ(copy, quad);
    // The triangle takes its image before its colour, the reverse of the quad constructor above.
    const engColoredTriangle triangle({0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, 2, {5, 6, 7, 8});
    EXPECT_EQ(triangle.image, 2);
    EXPECT_EQ(triangle.color, Color4i(5, 6, 7, 8));
    EXPECT_EQ(triangle.corners[2], engVertex(0, 1, 0, 1));
    // Only vertices are passed on, so the new triangle has image -1, not the source's 2.
    const engTriangle plain(triangle.corners[0], triangle.corners[1], triangle.corners[2]);
    EXPECT_EQ(plain.image, -1);
}
