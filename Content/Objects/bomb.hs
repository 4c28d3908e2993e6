<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="1.4 0"/>
      <Point pos="1.2124 0.7"/>
      <Point pos="0.7 1.2124"/>
      <Point pos="0 1.4"/>
      <Point pos="-0.7 1.2124"/>
      <Point pos="-1.2124 0.7"/>
      <Point pos="-1.4 0"/>
      <Point pos="-1.2124 -0.7"/>
      <Point pos="-0.7 -1.2124"/>
      <Point pos="-0 -1.4"/>
      <Point pos="0.7 -1.2124"/>
      <Point pos="1.2124 -0.7"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/bomb.sprite" pos="0 0" angle="0" gridSize="3 3" sizeRefAnim="BOMB_IDLE"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="bomb"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="BlastRadius" value="6"/>
    <Property name="BlastPower" value="4000"/>
  </DefaultProperties>
</InteractiveObject>
