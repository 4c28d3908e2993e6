<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="1 -0"/>
      <Point pos="0.866 -0.5"/>
      <Point pos="0.5 -0.866"/>
      <Point pos="0 -1"/>
      <Point pos="-0.5 -0.866"/>
      <Point pos="-0.866 -0.5"/>
      <Point pos="-1 -0"/>
      <Point pos="-0.866 0.5"/>
      <Point pos="-0.5 0.866"/>
      <Point pos="-0 1"/>
      <Point pos="0.5 0.866"/>
      <Point pos="0.866 0.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/balloon_body.sprite" pos="0 0" angle="0" gridSize="2 2" visible="false"/>
    <Sprite filename="/Sprites/balloon_knot.sprite" pos="0 -1" angle="0" gridSize="0.4 0.4" visible="true"/>
    <Sprite filename="/Sprites/balloon_contaminated.sprite" pos="0 0" angle="0" gridSize="2 2" visible="false"/>
    <Sprite filename="/Sprites/balloon_steam.sprite" pos="0 0" angle="0" gridSize="2 2" visible="false"/>
    <Sprite filename="/Sprites/balloon_mud.sprite" pos="0 0" angle="0" gridSize="2 2" visible="false"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="waterballoon"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="AttachVertIndex" value="3"/>
    <Property name="MouthSpriteIndex" value="1"/>
    <Property name="ContaminatedSpriteIndex" value="2"/>
    <Property name="SteamSpriteIndex" value="3"/>
    <Property name="MudSpriteIndex" value="4"/>
  </DefaultProperties>
    <UVs>
      <UV pos="1 0.5"/>
      <UV pos="0.933013 0.75"/>
      <UV pos="0.75 0.933013"/>
      <UV pos="0.5 1"/>
      <UV pos="0.25 0.933013"/>
      <UV pos="0.0669875 0.75"/>
      <UV pos="0 0.5"/>
      <UV pos="0.0669875 0.25"/>
      <UV pos="0.25 0.0669875"/>
      <UV pos="0.5 0"/>
      <UV pos="0.75 0.0669875"/>
      <UV pos="0.933013 0.25"/>
    </UVs>
    <VertIndices>
      <Vert index="0"/>
      <Vert index="1"/>
      <Vert index="11"/>
      <Vert index="2"/>
      <Vert index="10"/>
      <Vert index="3"/>
      <Vert index="9"/>
      <Vert index="4"/>
      <Vert index="8"/>
      <Vert index="5"/>
      <Vert index="7"/>
      <Vert index="6"/>
    </VertIndices>
</InteractiveObject>
